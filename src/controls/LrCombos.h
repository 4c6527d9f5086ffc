#pragma once
// Owner-drawn combo boxes: a colour list with swatches and names, and a font list that marks
// scalable families and can draw each name in its own face.
#include "controls/ControlTypes.h"

#include <QComboBox>
#include <QImage>
#include <QStringList>

#include <functional>

enum TOwnerDrawComboStyle { csDropDown, csSimple, csDropDownList };
enum TColorComboOption : unsigned { coIncludeDefault = 1, coIncludeNone = 2, coIncludeOther = 4 };
using TColorComboOptions = unsigned;
enum TFontDevice { fdScreen, fdPrinter, fdBoth };
enum TFontListOption : unsigned {
    foAnsiOnly = 1, foTrueTypeOnly = 2, foFixedPitchOnly = 4, foNoOEMFonts = 8, foOEMFontsOnly = 16,
    foScalableOnly = 32, foNoSymbolFonts = 64
};
using TFontListOptions = unsigned;

// Item data of a font entry: font type bits (1 raster, 2 device, 4 TrueType) and 0x100 for a
// family that is not a symbol font.
inline constexpr int kRasterFontType = 1;
inline constexpr int kDeviceFontType = 2;
inline constexpr int kTrueTypeFontType = 4;
inline constexpr int kNotSymbolFont = 0x100;

class TOwnerDrawComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TOwnerDrawComboBox(QWidget *parent = nullptr);
    TOwnerDrawComboStyle GetStyle() const { return FStyle; }
    void SetStyle(TOwnerDrawComboStyle value);
    virtual int MinItemHeight() const;
    void ResetItemHeight();

protected:
    void changeEvent(QEvent *event) override;
    TOwnerDrawComboStyle FStyle = csDropDownList;
};

class TColorComboBox : public TOwnerDrawComboBox {
    Q_OBJECT
public:
    explicit TColorComboBox(QWidget *parent = nullptr);
    std::function<void(TColorComboBox *)> OnChange;

    TColor GetColorValue() const;
    void SetColorValue(TColor value);
    bool GetAllColors() const { return FAllColors; }
    void SetAllColors(bool value);
    TColorComboOptions GetOptions() const { return FOptions; }
    void SetOptions(TColorComboOptions value);
    bool GetDisplayNames() const { return FDisplayNames; }
    void SetDisplayNames(bool value);
    QStringList GetColorNames() const { return FColorNames; }
    void SetColorNames(const QStringList &names);
    void SetCustomColor(TColor value);
    // Chooses a colour for the Other item; the program shows the colour dialog, tests answer it.
    std::function<bool(TColor &color)> ChooseColor;
    void PopulateList();
    // The built-in table: 46 colours and their names.
    static const std::vector<std::pair<TColor, QString>> &ColorTable();
    static QString OtherCaption();

protected:
    virtual void DoChange();
    void Click(int index);

private:
    TColor FColorValue = 0;
    bool FAllColors = false;
    TColorComboOptions FOptions = 0;
    bool FDisplayNames = true;
    QStringList FColorNames;
    TColor FCustomColor = 0;
    bool FPopulating = false;
};

class TFontComboBox : public TOwnerDrawComboBox {
    Q_OBJECT
public:
    explicit TFontComboBox(QWidget *parent = nullptr);
    std::function<void(TFontComboBox *)> OnChange;

    QString GetFontName() const;
    void SetFontName(const QString &name);
    TFontDevice GetDevice() const { return FDevice; }
    void SetDevice(TFontDevice value);
    TFontListOptions GetOptions() const { return FOptions; }
    void SetOptions(TFontListOptions value);
    bool GetTrueTypeOnly() const { return FOptions & foTrueTypeOnly; }
    void SetTrueTypeOnly(bool value);
    bool UseFonts = false;
    void Reset();
    void PopulateList();
    int MinItemHeight() const override;
    // The family list the box shows (the font database's, or a test's).
    std::function<QStringList()> Families;

protected:
    // The edit text changed (editable styles).
    virtual void Change();
    virtual void DoChange();

private:
    TFontDevice FDevice = fdScreen;
    TFontListOptions FOptions = 0;
    bool FPopulating = false;
};

class TMvFontComboBox : public TFontComboBox {
    Q_OBJECT
public:
    explicit TMvFontComboBox(QWidget *parent = nullptr);
    int GetListWidth() const;
    void SetListWidth(int value);
};
