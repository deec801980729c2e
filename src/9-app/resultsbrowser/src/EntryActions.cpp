/*
 * Maps key presses to entry actions, gives the matching shortcuts for menus, and reads a file into
 * a picture or text preview. The two key functions mirror each other, so a changed key must change
 * in both. previewOfFile tries the content as an image first, then hands the head of the file to
 * previewTextOf; when neither fits, the result keeps its default kind.
 */
#include "mavrel/resultsui/EntryActions.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringDecoder>

namespace mavrel::resultsui {

std::optional<EntryAction> entryActionForKey(int key, Qt::KeyboardModifiers modifiers, bool fileEntry)
{
    // The keypad flag says where the key sits, not what the user held.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    if (fileEntry && held == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (key == Qt::Key_F)
            return EntryAction::showInFolder;
        if (key == Qt::Key_O)
            return EntryAction::open;
    }
    if (held == Qt::ControlModifier && (key == Qt::Key_Return || key == Qt::Key_Enter))
        return EntryAction::toggleSelection;
    return std::nullopt;
}

QKeySequence entryActionShortcut(EntryAction action)
{
    switch (action) {
    case EntryAction::showInFolder: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F);
    case EntryAction::open: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O);
    case EntryAction::toggleSelection: return QKeySequence(Qt::CTRL | Qt::Key_Return);
    case EntryAction::preview: break;
    }
    // Preview has no sequence here: the browser handles Space itself in its event filter.
    return {};
}

// Gives nothing for binary data, which means a control byte other than tab, line feed or carriage
// return, or bytes that are not UTF-8. Empty input gives empty text.
std::optional<QString> previewTextOf(const QByteArray& head)
{
    // A multi-byte character cut by the read limit is not a sign of binary data: drop up to three trailing
    // bytes of an unfinished sequence.
    qsizetype end = head.size();
    for (qsizetype back = 1; back <= 3 && back <= head.size(); ++back) {
        const auto c = static_cast<unsigned char>(head[head.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue; // continuation byte: look further back for the lead
        if (c >= 0xC0) {
            // A head ending in E2 82 finds the lead at back = 2 with need = 3, so both bytes go.
            // With E2 82 AC, need equals back and the character stays.
            const qsizetype need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (need > back)
                end = head.size() - back;
        }
        break;
    }
    const QByteArray bytes = head.left(end);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return std::nullopt;
        if (c == 0x7F)
            return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

EntryPreview previewOfFile(const QString& path, QSize box)
{
    EntryPreview out;
    const QFileInfo info(path);
    if (!info.isFile())
        return out;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (reader.canRead()) {
        // Scaling inside the reader can spare decoding at full size: 1600x1600 in a 400x200 box is
        // read as 200x200. Smaller pictures are not enlarged.
        const QSize own = reader.size();
        if (own.isValid() && (own.width() > box.width() || own.height() > box.height()))
            reader.setScaledSize(own.scaled(box, Qt::KeepAspectRatio));
        QImage image = reader.read();
        if (!image.isNull()) {
            out.kind = EntryPreview::Kind::image;
            out.image = std::move(image);
            return out;
        }
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    if (auto text = previewTextOf(f.read(previewTextBytes))) {
        out.kind = EntryPreview::Kind::text;
        out.text = *text;
    }
    return out;
}

} // namespace mavrel::resultsui
