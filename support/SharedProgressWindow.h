// The seam through which the support-file builders drive the program's shared progress window.
#pragma once

#include <cstdint>
#include <string>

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

// Shows nothing: the stand-in while no progress window is given.
class NoProgressWindow : public SharedProgressWindow {
  public:
    void SetCaption(const std::string&) override {}
    void SetBarColour(bool, uint32_t) override {}
    void SetRange(const std::string&, const std::string&) override {}
    void SetDisplay(const std::string&) override {}
    void Show(QWidget*) override {}
    void Hide() override {}
    void Unload() override {}
};

}  // namespace corvane
