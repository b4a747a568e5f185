// Message boxes on QMessageBox, replaceable by a responder in tests.
#include "platform/msgbox.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <cstdio>

#include "platform/appinfo.h"
#include "platform/cp1252.h"

namespace corvane {

namespace {
// Sends a message box along one of three routes, tried in this order by MsgBox: the innermost
// NoModalBoxScope, an installed responder, a real Qt box. The responder and the innermost scope
// sit in function-local statics shared by the whole process. The same helpers decode the style
// number on the real and the automatic routes, so an unanswered box gives the result of its
// default button. The pointer scopes at the end are separate and work on Qt's stack of override
// cursors.
MsgBoxResponder& Responder() {
    static MsgBoxResponder responder;
    return responder;
}

// Head of a chain of living scopes, linked outwards through outer_; null when no scope is alive.
NoModalBoxScope*& InnermostScope() {
    static NoModalBoxScope* scope = nullptr;
    return scope;
}

// The order of the pairs matters: DefaultIndex counts positions in it. Each pair ties Qt's button
// to the result number returned to the caller, as the two number ranges differ.
struct ButtonSet {
    std::vector<std::pair<QMessageBox::StandardButton, int32_t>> buttons;
};

ButtonSet ButtonsOf(int32_t style) {
    using B = QMessageBox;
    switch (style & 0x0F) {
        case mb::OKCancel:
            return {{{B::Ok, mb::OK}, {B::Cancel, mb::Cancel}}};
        case mb::AbortRetryIgnore:
            return {{{B::Abort, mb::Abort}, {B::Retry, mb::Retry}, {B::Ignore, mb::Ignore}}};
        case mb::YesNoCancel:
            return {{{B::Yes, mb::Yes}, {B::No, mb::No}, {B::Cancel, mb::Cancel}}};
        case mb::YesNo:
            return {{{B::Yes, mb::Yes}, {B::No, mb::No}}};
        case mb::RetryCancel:
            return {{{B::Retry, mb::Retry}, {B::Cancel, mb::Cancel}}};
        // OKOnly and the unlisted values 6 to 15 get a single OK button, so the set is not empty
        // and the default index is valid.
        default:
            return {{{B::Ok, mb::OK}}};
    }
}

// A default button the box does not have falls back to the first. Style 4 + 512 asks for the third
// of two buttons: index 2 is not below 2, so Yes is the default. With 4 + 256 it is No.
size_t DefaultIndex(int32_t style, size_t count) {
    size_t index = 0;
    if ((style & 0x300) == mb::DefaultButton2) {
        index = 1;
    } else if ((style & 0x300) == mb::DefaultButton3) {
        index = 2;
    }
    return index < count ? index : 0;
}

QMessageBox::Icon IconOf(int32_t style) {
    // The icon is compared as a whole value, not bit by bit, because 48 (Exclamation) contains the
    // bits of both 16 and 32.
    switch (style & 0x70) {
        case mb::Critical:
            return QMessageBox::Critical;
        case mb::Question:
            return QMessageBox::Question;
        case mb::Exclamation:
            return QMessageBox::Warning;
        case mb::Information:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

int32_t ShowQtBox(const MsgBoxRecord& rec) {
    const ButtonSet set = ButtonsOf(rec.style);
    const size_t def = DefaultIndex(rec.style, set.buttons.size());
    // Qt widgets need a QApplication. Without one the text goes to standard error and the default
    // button answers.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", rec.title.c_str(), rec.prompt.c_str());
        return set.buttons[def].second;
    }
    QMessageBox box(IconOf(rec.style), FromCp1252(rec.title), FromCp1252(rec.prompt));
    for (const auto& [button, result] : set.buttons) {
        box.addButton(button);
    }
    box.setDefaultButton(set.buttons[def].first);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& [button, result] : set.buttons) {
        if (button == pressed) {
            return result;
        }
    }
    // Closed with Escape or the window's close box.
    return set.buttons.size() == 1 ? set.buttons[0].second : mb::Cancel;
}
}  // namespace

int32_t DefaultMsgBoxResult(int32_t style) {
    const ButtonSet set = ButtonsOf(style);
    return set.buttons[DefaultIndex(style, set.buttons.size())].second;
}

int32_t MsgBox(const std::string& prompt, int32_t style, const std::string& title) {
    MsgBoxRecord rec{prompt, style, title.empty() ? platform::App().title : title};
    // Tested before the responder, so an installed responder does not see boxes raised while a
    // scope lives.
    if (NoModalBoxScope* scope = NoModalBoxScope::Innermost()) {
        scope->Divert(rec);
        return DefaultMsgBoxResult(style);
    }
    if (Responder()) {
        return Responder()(rec);
    }
    return ShowQtBox(rec);
}

bool MsgBoxCanBeAnswered() {
    if (Responder()) {
        return true;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Scopes must end in the reverse order of their start, since the destructor puts back the scope
// found here.
NoModalBoxScope::NoModalBoxScope(DivertedBoxHandler divert)
    : divert_(std::move(divert)), outer_(InnermostScope()) {
    InnermostScope() = this;
}

NoModalBoxScope::~NoModalBoxScope() {
    InnermostScope() = outer_;
}

NoModalBoxScope* NoModalBoxScope::Innermost() {
    return InnermostScope();
}

void NoModalBoxScope::Divert(const MsgBoxRecord& box) {
    // A handler that itself calls MsgBox comes back here with diverting_ set. Printing that second
    // box ends what would otherwise be endless recursion.
    if (!divert_ || diverting_) {
        std::fprintf(stderr, "%s: %s\n", box.title.c_str(), box.prompt.c_str());
        return;
    }
    diverting_ = true;
    try {
        divert_(box);
    } catch (...) {
        // Without this reset, a handler that threw once would send the scope's later boxes to
        // standard error.
        diverting_ = false;
        throw;
    }
    diverting_ = false;
}

void SetMsgBoxResponder(MsgBoxResponder responder) {
    Responder() = std::move(responder);
}

MsgBoxRecorder::MsgBoxRecorder(std::function<int32_t(const MsgBoxRecord&)> answer)
    : answer_(std::move(answer)) {
    SetMsgBoxResponder([this](const MsgBoxRecord& rec) {
        // Stored before answering, so the answer function already finds this box in boxes().
        boxes_.push_back(rec);
        return answer_ ? answer_(rec) : DefaultMsgBoxResult(rec.style);
    });
}

MsgBoxRecorder::~MsgBoxRecorder() {
    // Removes whatever responder is installed and does not bring back one that was set before this
    // recorder.
    SetMsgBoxResponder({});
}

namespace {
bool HaveGui() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}
}  // namespace

// Remembers whether a cursor was pushed, so that the destructor pops exactly what this scope
// added. Inside an HourglassScope the arrow shows until this scope ends, then the hourglass
// returns.
ArrowPointerScope::ArrowPointerScope() : active_(HaveGui()) {
    if (active_) {
        QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    }
}

ArrowPointerScope::~ArrowPointerScope() {
    if (active_) {
        QApplication::restoreOverrideCursor();
    }
}

HourglassScope::HourglassScope() : active_(HaveGui()) {
    if (active_) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
}

HourglassScope::~HourglassScope() {
    if (active_) {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace corvane
