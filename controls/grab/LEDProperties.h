// The LED's property page: value, mask switch, decimal point and border of the first of the
// selected LEDs.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace corvane {

class LED;

class LEDProperties : public QWidget {
    Q_OBJECT

  public:
    explicit LEDProperties(QWidget* parent = nullptr);

    // Shows the first selected LED's settings; the page is then unchanged.
    void SelectionChanged(const std::vector<LED*>& selected);
    // Sets ShowBorder, ShowDecimal and ValueIsMask from the check boxes, then Value from the
    // text; a text that is no number raises Type mismatch (13) and leaves Value as it was.
    void ApplyChanges();
    // A check box was clicked or the text changed since the selection was shown.
    bool Changed() const { return changed_; }

  private:
    void MarkChanged() { changed_ = true; }

    QLineEdit* txtValue_;
    QCheckBox* chkValueIsMask_;
    QCheckBox* chkShowDecimal_;
    QCheckBox* chkShowBorder_;
    QPointer<LED> first_;
    bool changed_ = false;
};

}  // namespace corvane
