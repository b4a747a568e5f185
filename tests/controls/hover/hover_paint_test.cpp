// The hover button's face: fill, borders, flat fill, pictures, caption colours, parent blending
// and the drop part, read back from the composed image.
#include <gtest/gtest.h>

#include <QPainter>
#include <functional>

#include "hover_fixture.h"
#include "platform/syscolor.h"

using namespace corvane;
using namespace corvane::test;
using platform::StdPicture;
using platform::SysColor;
namespace syscolor = platform::syscolor;

namespace {
// Expected border colours are looked up through the same system colour table, so the tests don't
// depend on the desktop's colour scheme.
QRgb Sys(int32_t index) {
    return PixelOf(SysColor(index));
}

// Blue is in the high byte of these values, the reverse of QRgb, so they have to pass through
// PixelOf before they are compared with image pixels.
constexpr uint32_t kBlue = 0x00FF0000;  // 0x00BBGGRR
constexpr uint32_t kGreen = 0x0000FF00;

// A face with a plain blue fill and no caption, so that only borders and pictures show.
HoverForm PlainForm() {
    HoverForm f;
    f.button->setCaption("");
    f.button->setBackColour(kBlue);
    return f;
}

// Looks for one exact match anywhere in the image. This suits captions and arrows, whose pixel
// positions depend on the font or the drawing; a blended shade close to the colour doesn't count.
bool Contains(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == colour) {
                return true;
            }
        }
    }
    return false;
}
}  // namespace

TEST(HoverPaint, PopupBorderIsFlatAtRestRaisedOnHoverAndSunkenWhenPressed) {
    HoverForm f = PlainForm();
    // The middle row of the 30-pixel face, away from the corners where the light and dark edges
    // meet.
    const int mid = 15;
    QImage face = f.button->RenderFace();
    EXPECT_EQ(face.pixel(0, mid), PixelOf(kBlue));
    EXPECT_EQ(face.pixel(99, mid), PixelOf(kBlue));

    // The steps from here on build on each other: the pointer stays over the button through press
    // and release until Leave, so their order matters.
    Move(f.button, {50, 15});
    face = f.button->RenderFace();
    // The light comes from the top left: a raised border is light on the left and dark on the
    // right, and pressing swaps the two.
    EXPECT_EQ(face.pixel(0, mid), Sys(syscolor::BtnHighlight));
    EXPECT_EQ(face.pixel(99, mid), Sys(syscolor::BtnShadow));

    Press(f.button, {50, 15});
    face = f.button->RenderFace();
    EXPECT_EQ(face.pixel(0, mid), Sys(syscolor::BtnShadow));
    EXPECT_EQ(face.pixel(99, mid), Sys(syscolor::BtnHighlight));
    const QImage thinPressed = face;
    // Changed while the button is still held down, so both images show the same pressed state.
    f.button->setBorderStyle(hcsThickBorder);
    EXPECT_EQ(f.button->RenderFace(), thinPressed);  // thick pressed looks like thin pressed

    Release(f.button, {50, 15});
    face = f.button->RenderFace();
    // The release leaves the pointer over the button, so the popup border is raised here and not
    // flat.
    EXPECT_EQ(face.pixel(99, mid), Sys(syscolor::DkShadow3D));  // thick raised: outer edge
    EXPECT_EQ(face.pixel(98, mid), Sys(syscolor::BtnShadow));   // and inner edge

    // A check box whose Value is set stays sunken at rest.
    Leave(f.button);
    f.button->setStyle(hcCheckbox);
    f.button->setValue(true);
    face = f.button->RenderFace();
    EXPECT_EQ(face.pixel(0, mid), Sys(syscolor::BtnShadow));
}

// Focus rectangle, default state, permanent border and press would each change the face if borders
// were on. Comparing the whole image shows that none of them leaves a pixel behind.
TEST(HoverPaint, WithoutBordersTheFaceIsOnlyTheFill) {
    HoverForm f = PlainForm();
    f.button->setShowBorders(false);
    f.button->setShowFocusRect(true);
    f.button->setDefault(true);
    f.button->setBorderPopup(false);
    Press(f.button, {50, 15});
    QImage expected(100, 30, QImage::Format_RGB32);
    expected.fill(PixelOf(kBlue));
    EXPECT_EQ(f.button->RenderFace(), expected);
}

TEST(HoverPaint, FocusDotsSitTwoPixelsInAndTheEdgesStayFilled) {
    HoverForm f = PlainForm();
    f.button->setShowFocusRect(true);
    f.button->setDefault(true);
    const QImage face = f.button->RenderFace();
    // Focus dots invert what lies beneath them: blue (0, 0, 255) becomes (255, 255, 0).
    const QRgb inverted = qRgb(255, 255, 0);
    EXPECT_EQ(face.pixel(2, 2), inverted);
    EXPECT_EQ(face.pixel(3, 2), PixelOf(kBlue));
    EXPECT_EQ(face.pixel(4, 2), inverted);
    // The far corner of the dotted rectangle. On a face of 100 by 30 it runs from (2, 2) to (97,
    // 27), with dots where x + y is even: 4 and 124 here, while (3, 2) gives 5 and stays blue.
    EXPECT_EQ(face.pixel(97, 27), inverted);
    for (int x : {98, 99}) {
        EXPECT_EQ(face.pixel(x, 15), PixelOf(kBlue)) << x;
    }
    EXPECT_EQ(face.pixel(50, 28), PixelOf(kBlue));
    EXPECT_EQ(face.pixel(50, 29), PixelOf(kBlue));
}

TEST(HoverPaint, FlatBorderFillsSolidlyOnlyAt255AndHalfStrengthOtherwise) {
    HoverForm f = PlainForm();
    f.button->setBorderStyle(hcsFlatBorder);
    // Without popup the flat border and its fill show at rest, so no pointer has to be moved
    // first.
    f.button->setBorderPopup(false);
    f.button->setBorderFillColour(kGreen);
    f.button->setBorderColour(0x000000FF);
    f.button->setBorderFillTransparency(255);
    QImage face = f.button->RenderFace();
    EXPECT_EQ(face.pixel(50, 15), PixelOf(kGreen));
    EXPECT_EQ(face.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(face.pixel(99, 29), qRgb(255, 0, 0));

    QImage half;
    // Zero is included on purpose: it gives the same half-strength fill as 100 or 254, not an
    // invisible one.
    for (uint8_t t : {0, 100, 254}) {
        f.button->setBorderFillTransparency(t);
        face = f.button->RenderFace();
        // The first pass supplies the reference image; the later strengths must match it pixel for
        // pixel.
        if (half.isNull()) {
            half = face;
        }
        EXPECT_EQ(face, half) << int(t);
    }
    // Half green over the blue face gives about 127.5 in both channels, so each may round either
    // way.
    const QRgb mixed = half.pixel(50, 15);
    EXPECT_NEAR(qGreen(mixed), 128, 1);
    EXPECT_NEAR(qBlue(mixed), 127, 1);

    // Pressed: the down fill colour; the flat border does not move the pattern.
    f.button->setBorderFillTransparency(255);
    f.button->setBorderDownFillColour(0x00FFFFFF);
    Press(f.button, {50, 15});
    EXPECT_EQ(f.button->RenderFace().pixel(50, 15), qRgb(255, 255, 255));
}

TEST(HoverPaint, BitmapKeyColourIsTransparentUnlessTheKeyPixelIsNegative) {
    HoverForm f = PlainForm();
    // A magenta square of 8 by 8 with a green block of 4 by 4 in its middle, covering columns and
    // rows 2 to 5.
    QImage bitmap(8, 8, QImage::Format_RGB32);
    bitmap.fill(qRgb(255, 0, 255));
    for (int y = 2; y < 6; ++y) {
        for (int x = 2; x < 6; ++x) {
            bitmap.setPixel(x, y, qRgb(0, 255, 0));
        }
    }
    f.button->setPicture(StdPicture::Bitmap(bitmap));
    // Left aligned at border 1 + margin 5; middle: (30 - 8) / 2.
    const QPoint at(6, 11);
    QImage face = f.button->RenderFace();
    EXPECT_EQ(face.pixel(at), PixelOf(kBlue));
    // Pixel (3, 3) of the bitmap lies in the green block, which shows that just the key colour
    // drops out and not the whole picture.
    EXPECT_EQ(face.pixel(at + QPoint(3, 3)), qRgb(0, 255, 0));
    EXPECT_FALSE(Contains(face, qRgb(255, 0, 255)));

    // A negative coordinate names no pixel to take the key from, so the magenta frame is drawn
    // like the rest.
    f.button->setTransparentColourPixelX(-1);
    face = f.button->RenderFace();
    EXPECT_EQ(face.pixel(at), qRgb(255, 0, 255));

    // Disabled: embossed in the system's shadow and highlight colours, not the picture's.
    f.button->setEnabled(false);
    face = f.button->RenderFace();
    EXPECT_FALSE(Contains(face, qRgb(0, 255, 0)));
    // Keying is still off, so the bitmap's corner belongs to the embossed shape and takes the
    // shadow colour.
    EXPECT_EQ(face.pixel(at), Sys(syscolor::BtnShadow));
}

TEST(HoverPaint, PicturesFollowTheState) {
    HoverForm f = PlainForm();
    auto solid = [](QRgb colour) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(colour);
        return StdPicture::Bitmap(image);
    };
    // Each picture is a single colour, so with keying on it would match its own key throughout and
    // vanish.
    f.button->setTransparentColourPixelX(-1);
    f.button->setPicture(solid(qRgb(10, 10, 10)));
    f.button->setHovPicture(solid(qRgb(20, 20, 20)));
    f.button->setDownPicture(solid(qRgb(30, 30, 30)));
    // The left inset of 6, and (30 - 4) / 2 = 13 down for a picture 4 pixels high.
    const QPoint at(6, 13);
    EXPECT_EQ(f.button->RenderFace().pixel(at), qRgb(10, 10, 10));
    Move(f.button, {50, 15});
    EXPECT_EQ(f.button->RenderFace().pixel(at), qRgb(20, 20, 20));
    Press(f.button, {50, 15});
    // Pressing moves the picture one pixel right and down, so its corner is now at (7, 14).
    EXPECT_EQ(f.button->RenderFace().pixel(at + QPoint(1, 1)), qRgb(30, 30, 30));  // moved
    f.button->setMoveContentsOnDown(false);
    // With moving switched off the corner is back at (6, 13), a pixel the shifted picture leaves
    // uncovered.
    EXPECT_EQ(f.button->RenderFace().pixel(at), qRgb(30, 30, 30));
    f.button->setHovPicture(StdPicture());
    Release(f.button, {50, 15});
    EXPECT_EQ(f.button->RenderFace().pixel(at), qRgb(10, 10, 10));  // Picture stands in
}

TEST(HoverPaint, CaptionColourByStateAndEnabled) {
    HoverForm f;
    // Large, heavy and not antialiased, so that the strokes contain pixels of the pure text
    // colour; smoothing could leave just blends that Contains would miss.
    QFont font("Sans", 16, QFont::Black);
    font.setStyleStrategy(QFont::NoAntialias);
    f.button->setFont(font);
    f.button->setCaption("WWW");
    // White holds none of the three text colours, so a match can come from the caption alone.
    f.button->setBackColour(0x00FFFFFF);
    f.button->setForeColour(0x000000FF);
    f.button->setDownTextColour(0x0000FF00);
    f.button->setHighlightTextColour(0x00FF0000);
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
    EXPECT_TRUE(Contains(f.button->RenderFace(), red));
    Press(f.button, {50, 15});
    EXPECT_TRUE(Contains(f.button->RenderFace(), green));
    f.button->setHighlightText(true);
    // The button is still pressed: with HighlightText on, the highlight colour takes precedence
    // over the down colour.
    EXPECT_TRUE(Contains(f.button->RenderFace(), blue));
    Release(f.button, {50, 15});
    EXPECT_TRUE(Contains(f.button->RenderFace(), blue));  // hovered
    Leave(f.button);
    // HighlightText is still on, but away from the pointer the caption returns to ForeColour.
    EXPECT_TRUE(Contains(f.button->RenderFace(), red));
    f.button->setEnabled(false);
    const QImage disabled = f.button->RenderFace();
    EXPECT_FALSE(Contains(disabled, red));
    EXPECT_TRUE(Contains(disabled, Sys(syscolor::BtnShadow)));
}

TEST(HoverPaint, PictureOriginFromTheHostShiftsThePatternAndPressingAddsOne) {
    HoverForm f = PlainForm();
    f.button->setShowBorders(false);
    // One red pixel followed by three green ones. Tiled across the face, red returns every four
    // columns, and its first column shows the pattern's origin.
    QImage pattern(4, 1, QImage::Format_RGB32);
    pattern.fill(qRgb(0, 255, 0));
    pattern.setPixel(0, 0, qRgb(255, 0, 0));
    f.button->setBGPicture(StdPicture::Bitmap(pattern));
    // The host answers by writing to the reference arguments. Setting x to 1 moves the red columns
    // from 0, 4, 8 to 1, 5, 9.
    QObject::connect(f.button, &HoverCommand::GetPictureOrg, [](int32_t& x, int32_t&) { x = 1; });
    auto redColumns = [&] {
        const QImage face = f.button->RenderFace();
        std::vector<int> columns;
        // Twelve columns cover three repeats of the pattern, enough to show both its offset and
        // its period.
        for (int x = 0; x < 12; ++x) {
            if (face.pixel(x, 20) == qRgb(255, 0, 0)) {
                columns.push_back(x);
            }
        }
        return columns;
    };
    EXPECT_EQ(redColumns(), (std::vector<int>{1, 5, 9}));
    Press(f.button, {50, 15});
    EXPECT_EQ(redColumns(), (std::vector<int>{2, 6, 10}));
    f.button->setBorderStyle(hcsFlatBorder);
    // The button is still pressed, but with a flat border the extra pixel is dropped and the
    // host's origin applies unchanged.
    EXPECT_EQ(redColumns(), (std::vector<int>{1, 5, 9}));
}

TEST(HoverPaint, ZeroAlphaShowsTheFormUnderFaceAndBorderWithThePictureOnTop) {
    HoverForm f = PlainForm();
    QPalette palette = f.form->palette();
    palette.setColor(QPalette::Window, QColor(200, 100, 50));
    f.form->setPalette(palette);
    f.form->setAutoFillBackground(true);
    QImage bitmap(4, 4, QImage::Format_RGB32);
    bitmap.fill(qRgb(0, 255, 0));
    f.button->setPicture(StdPicture::Bitmap(bitmap));
    f.button->setTransparentColourPixelX(-1);
    // Makes the border show at rest; with popup on, column 0 would be plain fill and the border
    // check below would prove nothing.
    f.button->setBorderPopup(false);
    f.button->setAlphaTransparency(0);
    const QImage face = f.button->RenderFace();
    EXPECT_EQ(face.pixel(50, 15), qRgb(200, 100, 50));
    EXPECT_EQ(face.pixel(0, 15), qRgb(200, 100, 50));  // the border is blended away too
    // One pixel inside the picture, which starts at (6, 13): it keeps its full colour although
    // face and border are gone.
    EXPECT_EQ(face.pixel(7, 14), qRgb(0, 255, 0));

    f.button->setAlphaTransparency(128);
    // At 128 of 255 the face counts for about half. Red is roughly 200 * 127 / 255 = 100, and blue
    // 128 from the face plus 25 from the form, about 153.
    const QRgb half = f.button->RenderFace().pixel(50, 15);
    EXPECT_NEAR(qRed(half), 100, 2);   // between 0 and 200
    EXPECT_NEAR(qBlue(half), 152, 2);  // between 255 and 50
}

TEST(HoverPaint, DropPartSeparatorAndArrowWithoutVisualStyles) {
    HoverForm f = PlainForm();
    auto menu = std::make_shared<cHovBtnDropMenu>();
    f.button->setDropMenu(menu);
    Move(f.button, {20, 15});  // hovered: the separator shows
    QImage face = f.button->RenderFace();
    // The drop part is 12 pixels wide, so it starts at column 88. The separator takes two columns,
    // dark at 88 and light at 89.
    const int x = 100 - 12;
    EXPECT_EQ(face.pixel(x, 15), Sys(syscolor::BtnShadow));
    EXPECT_EQ(face.pixel(x + 1, 15), Sys(syscolor::BtnHighlight));
    // The arrow is (12 - 2) by 8 at (x + 1, (30 - 8) / 2): black triangle, rows 3 to 6.
    QRect black;
    for (int py = 0; py < 30; ++py) {
        // Starting at column 90 skips the separator and searches just the arrow's area.
        for (int px = x + 2; px < 100; ++px) {
            if (face.pixel(px, py) == qRgb(0, 0, 0)) {
                // A default QRect is empty, so the first union is the pixel itself and later ones
                // grow it into the arrow's bounding box.
                black |= QRect(px, py, 1, 1);
            }
        }
    }
    EXPECT_EQ(black.top(), 11 + 3);
    EXPECT_EQ(black.bottom(), 11 + 6);
    EXPECT_GE(black.left(), x + 2);
    EXPECT_LE(black.right(), x + 10);
    EXPECT_GE(black.width(), 7);

    Leave(f.button);  // at rest only DrawSepLine shows it
    EXPECT_EQ(f.button->RenderFace().pixel(x, 15), PixelOf(kBlue));
    f.button->setEnabled(false);
    EXPECT_TRUE(Contains(f.button->RenderFace(), qRgb(128, 128, 128)));
    // Disabled, the arrow is drawn in grey with no black left over from the enabled one.
    EXPECT_FALSE(Contains(f.button->RenderFace(), qRgb(0, 0, 0)));

    f.button->setEnabled(true);
    f.button->setBorderStyle(hcsFlatBorder);
    f.button->setBorderColour(0x000000FF);
    // The button shares this menu object, so a field changed here takes effect at the next
    // RenderFace without another setDropMenu.
    menu->DrawSepLine = true;
    face = f.button->RenderFace();
    EXPECT_EQ(face.pixel(x, 15), qRgb(255, 0, 0));
    // With a flat border the separator takes the border colour and reaches the last row, joining
    // the bottom edge.
    EXPECT_EQ(face.pixel(x, 29), qRgb(255, 0, 0));
}

namespace {
// Records the state ids the button asks the visual styles for.
class RecordingTheme : public HoverTheme {
  public:
    // Left, top, right and bottom all differ, so a layout that mixed up two sides would give a
    // visibly wrong position.
    QMargins ButtonContentMargins(int32_t) const override { return {3, 2, 4, 1}; }
    void DrawButtonBackground(QPainter& p, const QRect& r, int32_t state) const override {
        faces.push_back(state);
        p.fillRect(r, QColor(1, 2, 3));
    }
    QSize ToolbarSeparatorSize(int32_t) const override { return {6, 6}; }
    void DrawToolbarSeparator(QPainter& p, const QRect& r, int32_t state) const override {
        separators.push_back({r, state});
        p.fillRect(r, QColor(4, 5, 6));
    }
    // The drawing overrides are const, so the two records have to be mutable for them to be
    // filled.
    mutable std::vector<int32_t> faces;
    mutable std::vector<std::pair<QRect, int32_t>> separators;
};
}  // namespace

TEST(HoverPaint, ThemedFaceStatesAndSeparator) {
    struct Case {
        const char* name;
        bool popup;
        // Brings a fresh button into the state to be drawn. Hover is listed with popup on and off
        // because the Hot state is asked for just with popup.
        std::function<void(HoverForm&)> act;
        int32_t state;
    } cases[] = {
        {"rest, no popup", false, [](HoverForm&) {}, hcthemestate::Normal},
        {"hover, no popup", false,
         [](HoverForm& f) {
             Move(f.button, {5, 5});
         },
         hcthemestate::Normal},
        {"hover, popup", true,
         [](HoverForm& f) {
             Move(f.button, {5, 5});
         },
         hcthemestate::Hot},
        {"pressed", true,
         [](HoverForm& f) {
             Press(f.button, {5, 5});
         },
         hcthemestate::Pressed},
        {"disabled", true, [](HoverForm& f) { f.button->setEnabled(false); },
         hcthemestate::Disabled},
        {"default with focus rectangle", false,
         [](HoverForm& f) {
             f.button->setShowFocusRect(true);
             f.button->setDefault(true);
         },
         hcthemestate::Defaulted},
    };
    for (const Case& c : cases) {
        HoverForm f;
        auto theme = std::make_shared<RecordingTheme>();
        f.button->UseTheme(theme);
        f.button->setXPThemed(true);
        f.button->setBorderPopup(c.popup);
        c.act(f);
        // The setup has repainted the button already, so earlier states are discarded and the next
        // RenderFace is counted alone.
        theme->faces.clear();
        const QImage face = f.button->RenderFace();
        // An ASSERT, because the next line reads the first element and must not do so on an empty
        // list.
        ASSERT_EQ(theme->faces.size(), 1u) << c.name;
        EXPECT_EQ(theme->faces[0], c.state) << c.name;
        EXPECT_NE(face.pixel(2, 2), qRgb(255, 255, 0)) << c.name;  // no focus dots
    }

    HoverForm f;
    auto theme = std::make_shared<RecordingTheme>();
    f.button->UseTheme(theme);
    f.button->setXPThemed(true);
    f.button->setCaption("");
    f.button->setDropMenu(std::make_shared<cHovBtnDropMenu>());
    f.button->RenderFace();
    ASSERT_FALSE(theme->separators.empty());
    // left = W - 20 - right margin - separator width; top = top margin + 5.
    EXPECT_EQ(theme->separators.back().first, QRect(100 - 20 - 4 - 6, 7, 6, 30 - 1 - 5 - 7));
    EXPECT_FALSE(Contains(f.button->RenderFace(), qRgb(0, 0, 0)));  // no arrow
}

TEST(HoverPaint, NothingIsComposedWhileLoading) {
    QWidget form;
    HoverCommand button(&form);
    button.resize(50, 20);
    platform::PropertyBag bag;
    bag.WriteProperty("Caption", std::string("Load"));
    bag.WriteProperty("BackColour", int32_t{0x123456});
    int paints = 0;
    // GetPictureOrg is raised while a face is composed, so counting it counts the compositions;
    // the handler leaves the origin as it is.
    QObject::connect(&button, &HoverCommand::GetPictureOrg, [&](int32_t&, int32_t&) { ++paints; });
    // Two stored properties are applied here, yet a single composition is expected: the setters
    // stay quiet until loading has finished.
    button.ReadProperties(bag);
    EXPECT_EQ(paints, 1);
}
