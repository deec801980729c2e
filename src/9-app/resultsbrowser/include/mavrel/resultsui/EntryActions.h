#pragma once
// What the browser offers on a file entry: the actions of its context menu and keyboard shortcuts, and the
// preview of its file (an image, or the start of a text file). Pure functions, so the rules are testable.
#include <QImage>
#include <QKeySequence>
#include <QString>

#include <optional>

namespace mavrel::resultsui {

enum class EntryAction { showInFolder, open, preview, toggleSelection };

// Shift+Ctrl+F, Shift+Ctrl+O and Ctrl+Return (the keypad's Enter too); the modifiers must match exactly.
// An entry without a file of its own (a category, a bundle) has only Ctrl+Return, which checks or unchecks it.
std::optional<EntryAction> entryActionForKey(int key, Qt::KeyboardModifiers modifiers, bool fileEntry = true);
// The shortcut shown next to an action in the menu (none for the preview).
QKeySequence entryActionShortcut(EntryAction action);

// How many bytes of a file the text preview reads.
inline constexpr qint64 previewTextBytes = 1024;

struct EntryPreview {
    enum class Kind { none, image, text } kind = Kind::none;
    QImage image;
    QString text;
};

// The start of a file as text: valid UTF-8 without control bytes other than tabs and line ends; a character
// cut at the end of the read is dropped. Nothing for binary data.
std::optional<QString> previewTextOf(const QByteArray& head);
// The preview of a file: an image scaled to fit `box` (never above its own size), else its text start, else
// none. Reads at most `previewTextBytes` of a file that is not an image; never follows into a folder.
EntryPreview previewOfFile(const QString& path, QSize box);

} // namespace mavrel::resultsui
