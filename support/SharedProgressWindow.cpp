// The program's progress window behind the builders' progress seam.
#include "support/SharedProgressWindow.h"

#include "common/progress.h"
#include "platform/vbstr.h"
#include "support/SupportDialogs.h"

namespace corvane {

// Creates the progress window on first need and keeps it for later calls. The setters and Show go
// through Loaded, so a call after Unload starts a new window without the earlier settings.
ProgressFormWindow::~ProgressFormWindow() {
    Unload();
}

progress& ProgressFormWindow::Loaded() {
    if (!window_) {
        window_ = new progress(nullptr);
    }
    return *window_;
}

void ProgressFormWindow::SetCaption(const std::string& caption) {
    Loaded().setCaption(caption);
}

void ProgressFormWindow::SetBarColour(bool fixedColour, uint32_t colour) {
    Loaded().setFixedColourBar(fixedColour);
    Loaded().setBarColour(colour);
}

void ProgressFormWindow::SetRange(const std::string& min, const std::string& max) {
    Loaded().setMin(min);
    Loaded().setMax(max);
}

void ProgressFormWindow::SetDisplay(const std::string& value) {
    Loaded().setDisplay(value);
}

void ProgressFormWindow::Show(QWidget* owner) {
    progress& window = Loaded();
    // setParent hides the window, so show must follow it; a null owner leaves the present parent.
    if (owner != nullptr && window.parentWidget() != owner) {
        window.setParent(owner, window.windowFlags());  // owned, still a window of its own
    }
    CentreOver(&window, owner);
    window.show();
}

void ProgressFormWindow::Hide() {
    // Tests window_ itself, because Loaded would create a window just to hide it.
    if (window_) {
        window_->hide();
    }
}

void ProgressFormWindow::Unload() {
    // window_ needs no reset: it is a guarded pointer that turns null when the window is deleted.
    delete window_.data();
}

void SetProgressCaption(SharedProgressWindow& window, int16_t value) {
    window.SetDisplay(Str(value));
}

}  // namespace corvane
