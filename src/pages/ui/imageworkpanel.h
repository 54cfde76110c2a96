#pragma once
// The page editor's image work area: the picture at 1:1 in its scroll box, the size fields, keep
// proportion and square with the colour swatch, "调   整", the four corner-mark choosers, the format
// chooser and "保   存". The operations are ImageWorkArea's.

#include "pages/imageoverlay.h"
#include "pages/imagetools.h"
#include "platform/platform.h"

#include <QFrame>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class ShapeWidget;

class ImageWorkPanel : public QFrame {
    Q_OBJECT
public:
    ImageWorkPanel(QWidget *parent, platform::Platform platform);

    // The program folder; reads the corner-mark choices from img/.
    void setWorkspace(const QString &programFolder);
    // The product the saves go to (its folder and item number).
    void setProduct(const QString &productFolder, const QString &itemNo);

    const ImageWorkArea &area() const { return m_area; }
    const ImageOverlay &overlay() const { return m_overlay; }
    void clear();
    // Shows an image file at its natural size; a file that cannot be read is said, the picture stays.
    void readimg(const QString &path);
    void paste();
    void capture();
    void Button2Click(); // scale
    void Button5Click(); // save
    // The crop page's answer: cuts the rectangle out of the picture.
    void crop(const QRect &rect);

    QScrollArea *ScrollBox1;
    QLabel *Image1;
    QLabel *Image3;    // the overlay
    QMenu *PopupMenu1; // the overlay pictures
    QLineEdit *Edit1, *Edit2;
    QCheckBox *CheckBox1; // "等比"
    QCheckBox *CheckBox2; // square
    ShapeWidget *Shape1;  // swatch
    QPushButton *Button2;
    QComboBox *ComboBox1, *ComboBox2, *ComboBox3, *ComboBox4; // corner marks
    QComboBox *ComboBox5;                                     // jpg / png
    QPushButton *Button5;

signals:
    // A picture was saved into the product folder: its image list entry.
    void saved(const QString &entry);
    // The right button was released on the picture: the crop page for it (html, base folder).
    void cropPageRequested(const QString &html, const QString &baseFolder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The program-wide filter for the wheel; it goes with the panel.
    class WheelHook : public QObject {
    public:
        explicit WheelHook(ImageWorkPanel *panel) : QObject(panel), m_panel(panel) {}

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override;

    private:
        ImageWorkPanel *m_panel;
    };

    void show(bool changedPicture, bool keepOverlay = false);
    void showOverlay();
    bool overlayEvent(QEvent *event);
    void marksChanged();
    void message(const QString &text);

    platform::Platform m_platform;
    ImageWorkArea m_area{QString()};
    ImageOverlay m_overlay;
    WorkAreaPan m_pan;
    WheelHook *m_wheelHook = nullptr;
    QString m_folder;
    QString m_productFolder;
    QString m_itemNo;
};
