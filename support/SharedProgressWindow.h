// The seam through which the support-file builders drive the program's shared progress window.
#pragma once

#include <QPointer>
#include <cstdint>
#include <string>

#include "common/progress.h"

class QWidget;

namespace corvane {

// The shared progress window as the builders use it: a caption, a range and a value given as
// texts, a fixed bar colour, and showing (not modal, owned by and centred over a window), hiding
// and unloading it. Every call loads the window when it is not loaded.
class SharedProgressWindow {
  public:
    virtual ~SharedProgressWindow() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetBarColour(bool fixedColour, uint32_t colour) = 0;
    virtual void SetRange(const std::string& min, const std::string& max) = 0;
    virtual void SetDisplay(const std::string& value) = 0;
    virtual void Show(QWidget* owner) = 0;
    virtual void Hide() = 0;
    virtual void Unload() = 0;
};

// The program's progress window, loaded on first use and deleted when unloaded.
class ProgressFormWindow : public SharedProgressWindow {
  public:
    ProgressFormWindow() = default;
    ~ProgressFormWindow() override;
    ProgressFormWindow(const ProgressFormWindow&) = delete;
    ProgressFormWindow& operator=(const ProgressFormWindow&) = delete;

    void SetCaption(const std::string& caption) override;
    void SetBarColour(bool fixedColour, uint32_t colour) override;
    void SetRange(const std::string& min, const std::string& max) override;
    void SetDisplay(const std::string& value) override;
    void Show(QWidget* owner) override;
    void Hide() override;
    void Unload() override;

    // The loaded window, else nullptr.
    progress* Window() const { return window_.data(); }

  private:
    progress& Loaded();
    QPointer<progress> window_;  // an owner that goes deletes it with itself
};

// Writes the value as the window's current value (the server's progress value step).
void SetProgressCaption(SharedProgressWindow& window, int16_t value);

}  // namespace corvane
