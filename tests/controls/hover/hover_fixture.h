// Fixtures for the hover button tests: a form holding a button, synthetic mouse input and an
// event log of everything the button raises.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "controls/hover/HoverCommand.h"

namespace corvane::test {

// Sends one mouse event straight to `widget` (positions in the widget's pixels).
inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons, mods);
    QApplication::sendEvent(widget, &event);
}

inline void Press(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    SendMouse(w, QEvent::MouseButtonPress, pos, button, button);
}
inline void Release(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    SendMouse(w, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}
inline void Move(QWidget* w, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton) {
    SendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}
inline void Leave(QWidget* w) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

// Records the button's events as short texts, in order.
class EventLog {
  public:
    explicit EventLog(HoverCommand* button) {
        auto add = [this](std::string text) { entries.push_back(std::move(text)); };
        auto mouse = [add](const char* name) {
            return [add, name](int16_t b, int16_t s, float x, float y) {
                add(std::string(name) + " " + std::to_string(b) + " " + std::to_string(s) + " " +
                    std::to_string(static_cast<int>(x)) + " " +
                    std::to_string(static_cast<int>(y)));
            };
        };
        QObject::connect(button, &HoverCommand::Click, [add] { add("Click"); });
        QObject::connect(button, &HoverCommand::MouseLeave, [add] { add("MouseLeave"); });
        QObject::connect(button, &HoverCommand::MouseDown, mouse("MouseDown"));
        QObject::connect(button, &HoverCommand::MouseUp, mouse("MouseUp"));
        QObject::connect(button, &HoverCommand::MouseMove, mouse("MouseMove"));
        QObject::connect(button, &HoverCommand::DropMenuClick, [add] { add("DropMenuClick"); });
        QObject::connect(button, &HoverCommand::DropMenuMouseDown, mouse("DropMenuMouseDown"));
        QObject::connect(button, &HoverCommand::DropMenuMouseUp, mouse("DropMenuMouseUp"));
        QObject::connect(button, &HoverCommand::DropMenuMouseMove, mouse("DropMenuMouseMove"));
        QObject::connect(button, &HoverCommand::PropertyChanged,
                         [add](const QString& key) { add("Changed " + key.toStdString()); });
        QObject::connect(button, &HoverCommand::GetPictureOrg,
                         [this](int32_t&, int32_t&) { ++paints; });
    }
    // The entries whose text starts with `prefix`.
    std::vector<std::string> Only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& e : entries) {
            if (e.rfind(prefix, 0) == 0) {
                out.push_back(e);
            }
        }
        return out;
    }
    // The names of the events, without their arguments, leaving out change notices.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const std::string& e : entries) {
            if (e.rfind("Changed", 0) != 0) {
                out.push_back(e.substr(0, e.find(' ')));
            }
        }
        return out;
    }
    std::vector<std::string> entries;
    int paints = 0;
};

// A form with one hover button of 100 by 30 pixels at (10, 10), loaded in run mode.
struct HoverForm {
    HoverForm() : form(std::make_unique<QWidget>()) {
        form->resize(300, 200);
        button = new HoverCommand(form.get());
        button->setObjectName("cmdHover");
        button->setGeometry(10, 10, 100, 30);
        platform::PropertyBag bag;
        button->ReadProperties(bag);
    }
    std::unique_ptr<QWidget> form;
    HoverCommand* button = nullptr;
};

// A plain colour value as the pixel a face shows for it.
inline QRgb PixelOf(uint32_t colour) {
    return qRgb(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace corvane::test
