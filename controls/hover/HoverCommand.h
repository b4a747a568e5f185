// The hover button: an owner-drawn push button with normal, hovered and pressed looks, a
// picture per state, a wrapped caption, three border looks, and an optional drop part.
#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/MouseArgs.h"
#include "controls/hover/HoverLayout.h"
#include "controls/hover/HoverTheme.h"
#include "controls/hover/HoverTypes.h"
#include "platform/picture.h"
#include "platform/propbag.h"

class QMimeData;
class QShortcut;

namespace corvane {

class HoverCommand : public QWidget {
    Q_OBJECT

  public:
    // A new button: the caption "HoverCommand" and the initial values of every property.
    // It is not hooked (it does not see the pointer leave) and has no themes until it is loaded.
    explicit HoverCommand(QWidget* parent = nullptr);
    ~HoverCommand() override;

    // Loads the saved settings; in run mode the button then sees the pointer leave and opens
    // its visual styles. Missing keys read as their defaults.
    void ReadProperties(const platform::PropertyBag& bag, bool userMode = true);
    // Writes every saved key; a value equal to its default is not written.
    void WriteProperties(platform::PropertyBag& bag) const;

    // Properties. Colours are colour values 0x00BBGGRR or system colour references.
    hcHAlign AlignTextH() const { return alignTextH_; }
    void setAlignTextH(hcHAlign value);
    hcVAlign AlignTextV() const { return alignTextV_; }
    void setAlignTextV(hcVAlign value);
    hcHAlign AlignPictureH() const { return alignPictureH_; }
    void setAlignPictureH(hcHAlign value);
    hcOrientation Orientation() const { return orientation_; }
    void setOrientation(hcOrientation value);
    hcVAlign AlignPictureV() const { return alignPictureV_; }
    void setAlignPictureV(hcVAlign value);
    // The window's font; setting it also makes the caption's drawing font.
    QFont Font() const { return QWidget::font(); }
    void setFont(const QFont& value);
    int32_t Margin() const { return margin_; }
    void setMargin(int32_t pixels);
    int32_t TextSpacing() const { return textSpacing_; }
    void setTextSpacing(int32_t pixels);
    // 0 to 3; other values raise Invalid property value (380).
    hcBorderStyle BorderStyle() const { return borderStyle_; }
    void setBorderStyle(hcBorderStyle value);
    bool BorderPopup() const { return borderPopup_; }
    void setBorderPopup(bool value);
    bool HighlightText() const { return highlightText_; }
    void setHighlightText(bool value);
    const platform::StdPicture& Picture() const { return picture_; }
    void setPicture(const platform::StdPicture& value);
    const platform::StdPicture& HovPicture() const { return hovPicture_; }
    void setHovPicture(const platform::StdPicture& value);
    const platform::StdPicture& DownPicture() const { return downPicture_; }
    void setDownPicture(const platform::StdPicture& value);
    const platform::StdPicture& BGPicture() const { return bgPicture_; }
    void setBGPicture(const platform::StdPicture& value);
    // 8-bit system text; "&" marks the access key, "&&" shows one ampersand.
    const std::string& Caption() const { return caption_; }
    void setCaption(const std::string& value);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool value);
    uint32_t BackColour() const { return backColour_; }
    void setBackColour(uint32_t value);
    uint32_t ForeColour() const { return foreColour_; }
    void setForeColour(uint32_t value);
    uint32_t HighlightTextColour() const { return highlightTextColour_; }
    void setHighlightTextColour(uint32_t value);
    hcStyle Style() const { return style_; }
    void setStyle(hcStyle value);
    // Setting Value from code repaints and does nothing else (no event, no group update).
    bool Value() const { return value_; }
    void setValue(bool value);
    bool MoveContentsOnDown() const { return moveContentsOnDown_; }
    void setMoveContentsOnDown(bool value);
    int32_t TransparentColourPixelX() const { return transparentPixelX_; }
    void setTransparentColourPixelX(int32_t value);
    int32_t TransparentColourPixelY() const { return transparentPixelY_; }
    void setTransparentColourPixelY(int32_t value);
    bool ShowBorders() const { return showBorders_; }
    void setShowBorders(bool value);
    bool XPThemed() const { return xpThemed_; }
    void setXPThemed(bool value);
    uint32_t BorderFillColour() const { return borderFillColour_; }
    void setBorderFillColour(uint32_t value);
    uint32_t BorderDownFillColour() const { return borderDownFillColour_; }
    void setBorderDownFillColour(uint32_t value);
    uint8_t BorderFillTransparency() const { return borderFillTransparency_; }
    void setBorderFillTransparency(uint8_t value);
    uint32_t BorderColour() const { return borderColour_; }
    void setBorderColour(uint32_t value);
    uint8_t AlphaTransparency() const { return alphaTransparency_; }
    void setAlphaTransparency(uint8_t value);
    uint32_t DownTextColour() const { return downTextColour_; }
    void setDownTextColour(uint32_t value);
    // The host's drop-part description; the button only holds it. nullptr: no drop part.
    std::shared_ptr<cHovBtnDropMenu> DropMenu() const { return dropMenu_; }
    void setDropMenu(std::shared_ptr<cHovBtnDropMenu> value);
    OLEDropModeConstants OLEDropMode() const { return oleDropMode_; }
    void setOLEDropMode(OLEDropModeConstants value);
    bool ShowFocusRect() const { return showFocusRect_; }
    void setShowFocusRect(bool value);

    // Works out again whether a button of the form is active, and repaints.
    void Refresh();

    // The container's extender properties: the form's default (Enter) and cancel (Escape)
    // button. The default button shows the focus mark while no button holds the focus.
    bool Default() const { return default_; }
    void setDefault(bool value);
    bool Cancel() const { return cancel_; }
    void setCancel(bool value);

    // Replaces the visual-style provider once the button has opened its themes (tests, looks).
    void UseTheme(std::shared_ptr<const HoverTheme> theme);

    // Internal state, read for the window and for tests.
    hcState HoverState() const { return hoverState_; }
    int32_t BorderWidth() const { return borderWidth_; }
    const std::string& WrappedCaption() const { return wrappedCaption_; }
    // The access key, lower-cased; 0 when there is none.
    char AccessKey() const { return accessKey_; }
    bool IsHooked() const { return hooked_; }
    bool HasCaptionFont() const { return captionFont_.has_value(); }
    bool HasThemes() const { return theme_ != nullptr; }
    bool ButtonActive() const { return buttonActive_; }
    bool HasFocus() const { return hasFocus_; }

    // Composes the whole face as one paint does (raises GetPictureOrg); null while loading.
    QImage RenderFace();

  signals:
    void Click();
    void MouseLeave();
    void MouseMove(int16_t Button, int16_t Shift, float x, float y);
    void MouseDown(int16_t Button, int16_t Shift, float x, float y);
    void MouseUp(int16_t Button, int16_t Shift, float x, float y);
    // At each paint, before the face is filled: the host may move the BGPicture pattern.
    void GetPictureOrg(int32_t& x, int32_t& y);
    void DropMenuClick();
    void DropMenuMouseLeave();  // never raised
    void DropMenuMouseMove(int16_t Button, int16_t Shift, float x, float y);
    void DropMenuMouseDown(int16_t Button, int16_t Shift, float x, float y);
    void DropMenuMouseUp(int16_t Button, int16_t Shift, float x, float y);
    // Drops while OLEDropMode is odmManual; positions in twips. Effect: 0 none, 1 copy, 2 move.
    void OLEDragDrop(const QMimeData* Data, int32_t& Effect, int16_t Button, int16_t Shift, float x,
                     float y);
    // State: 0 entering, 1 leaving, 2 over.
    void OLEDragOver(const QMimeData* Data, int32_t& Effect, int16_t Button, int16_t Shift, float x,
                     float y, int16_t State);
    // The container's notice that a saved key changed.
    void PropertyChanged(const QString& key);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void Repaint();
    void Notify(const char* key);
    // Stores a property, tells the container that its saved key changed, and repaints.
    template <typename T>
    void Store(T& field, const T& value, const char* key, bool repaint) {
        field = value;
        Notify(key);
        if (repaint) {
            Repaint();
        }
    }
    void RecomputeBorderWidth();
    void HookWindow();
    void OpenThemes();
    void UpdateShortcuts();
    void RaiseAccessKeyClick();

    // Input.
    struct PartMouseArgs {
        bool drop = false;  // over the drop part
        MouseArgs args;
    };
    enum class MouseKind { Down, Move, Up };
    PartMouseArgs ArgsOf(const QMouseEvent& event) const;
    // Raises the event of the main or the drop part; false when the handler ended the button.
    bool RaiseMouseEvent(MouseKind kind, const PartMouseArgs& part);
    // The state after a mouse event: normal when the pointer left during it.
    void EndMouseEvent(hcState otherwise);
    bool InDropPart(const QPointF& pos) const;
    void PointerLeft();
    void FocusChanged(bool gained);
    bool ButtonIsActive() const;
    void ClearOptionGroup();

    // Painting helpers (HoverPaint.cpp).
    hcState VisualState() const;
    int32_t BorderMode(hcState state) const;
    int32_t ThemeStateId(int32_t bits, bool toolbar) const;
    bool ThemesInEffect() const;
    bool WearsFocusMark() const;
    bool PressOffset() const;
    const platform::StdPicture& CurrentPicture() const;
    HoverLayoutInput LayoutInput(const QFontMetrics& metrics) const;
    QFont DrawingFont() const;
    void DrawBorders(QPainter& painter, QImage& face);
    void DrawFlatBorder(QPainter& painter, const QRect& rect, uint32_t fill);
    void BlendParent(QImage& face) const;
    void DrawPicture(QPainter& painter, const QPoint& at) const;
    void DrawCaption(QPainter& painter, const QPoint& at) const;
    void DrawDropPart(QPainter& painter) const;

    // Properties.
    hcHAlign alignTextH_ = hcaLeft;
    hcVAlign alignTextV_ = hcaMiddle;
    hcHAlign alignPictureH_ = hcaLeft;
    hcOrientation orientation_ = hcoHorizontal;
    hcVAlign alignPictureV_ = hcaMiddle;
    int32_t margin_ = 5;
    int32_t textSpacing_ = 3;
    hcBorderStyle borderStyle_ = hcsThinBorder;
    bool borderPopup_ = true;
    bool highlightText_ = false;
    platform::StdPicture picture_;
    platform::StdPicture hovPicture_;
    platform::StdPicture downPicture_;
    platform::StdPicture bgPicture_;
    std::string caption_ = "HoverCommand";
    bool enabled_ = true;
    uint32_t backColour_ = 0x8000000F;
    uint32_t foreColour_ = 0x80000012;
    uint32_t highlightTextColour_ = 0;
    hcStyle style_ = hcButton;
    bool value_ = false;
    bool moveContentsOnDown_ = true;
    int32_t transparentPixelX_ = 0;
    int32_t transparentPixelY_ = 0;
    bool showBorders_ = true;
    bool xpThemed_ = false;
    uint32_t borderFillColour_ = 255;
    uint32_t borderDownFillColour_ = 0x000586FF;
    uint8_t borderFillTransparency_ = 128;
    uint32_t borderColour_ = 255;
    uint8_t alphaTransparency_ = 255;
    uint32_t downTextColour_ = 0x80000012;
    std::shared_ptr<cHovBtnDropMenu> dropMenu_;
    OLEDropModeConstants oleDropMode_ = odmNone;
    bool showFocusRect_ = false;
    bool default_ = false;
    bool cancel_ = false;

    // Internal state.
    hcState hoverState_ = hcNormal;
    bool inMouseEvent_ = false;
    bool leftDuringEvent_ = false;
    bool hasFocus_ = false;
    bool buttonActive_ = false;
    int32_t borderWidth_ = 1;
    std::string wrappedCaption_;
    bool loading_ = false;
    std::optional<QFont> captionFont_;
    std::shared_ptr<const HoverTheme> theme_;
    bool hooked_ = false;
    bool pointerInside_ = false;
    char accessKey_ = 0;
    QShortcut* accessShortcut_ = nullptr;
    QShortcut* defaultShortcuts_[2] = {nullptr, nullptr};
    QShortcut* cancelShortcut_ = nullptr;
    QImage face_;
    bool faceFresh_ = false;
};

}  // namespace corvane
