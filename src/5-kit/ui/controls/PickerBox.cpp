#include "mavrel/ui/controls/Controls.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QWheelEvent>

namespace mavrel::ui {

PickerBox::PickerBox(QWidget* parent) : QComboBox(parent) { setFocusPolicy(Qt::StrongFocus); }

void PickerBox::wheelEvent(QWheelEvent* event)
{
    // Handed on explicitly: Qt passes an ignored wheel event to the parent only when the window system sent it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            QWidget* viewport = area->viewport();
            QWheelEvent onward(viewport->mapFromGlobal(event->globalPosition()), event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                               event->buttons(), event->modifiers(), event->phase(), event->inverted(), event->source());
            QCoreApplication::sendEvent(viewport, &onward);
            event->accept();
            return;
        }
    event->ignore();
}

} // namespace mavrel::ui
