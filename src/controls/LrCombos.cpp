/*
 * Fills two kinds of combo box and draws their items: colours from a fixed table, fonts from a
 * replaceable family source. Each item carries its colour or its type bits in Qt::UserRole, where
 * the delegates read them back when painting. A user's pick arrives through the activated signal
 * and leads to DoChange, which calls OnChange unless FPopulating is set. Changing the options
 * rebuilds the whole list, so those setters hold on to the current colour or font name, refill,
 * and select it again. In the colour box the Other item, when present, must stay last, because it
 * is found at count() - 1.
 */
#include "controls/LrCombos.h"

#include "controls/CtlUtils.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// The two font glyphs (20 x 12): a "T" on a grey plate for scalable fonts, a printer-like box for
// device fonts, on a key colour.
void registerFontGlyphs()
{
    // Lets both bitmaps be drawn and registered once per run, however often glyph() is called.
    static bool done = false;
    if (done)
        return;
    done = true;
    QImage trueType(20, 12, QImage::Format_RGB32);
    trueType.fill(QColor(255, 0, 255));
    {
        // The painter has a block of its own so that painting has ended before the image is
        // registered below.
        QPainter p(&trueType);
        p.fillRect(2, 1, 8, 9, QColor(128, 128, 128));
        p.setPen(Qt::black);
        p.drawLine(3, 2, 8, 2);
        p.drawLine(5, 2, 5, 8);
        p.drawLine(6, 2, 6, 8);
        p.fillRect(9, 3, 8, 8, QColor(192, 192, 192));
        p.drawLine(10, 4, 15, 4);
        p.drawLine(12, 4, 12, 10);
    }
    QImage device(20, 12, QImage::Format_RGB32);
    device.fill(QColor(255, 0, 255));
    {
        QPainter p(&device);
        p.setPen(Qt::black);
        // drawRect with a one-pixel pen reaches one pixel past the given width and height: this
        // box covers x 3 to 16 and y 4 to 10.
        p.drawRect(3, 4, 13, 6);
        p.fillRect(6, 1, 7, 3, QColor(255, 255, 255));
        p.drawRect(6, 1, 7, 3);
    }
    RegisterBitmapResource("TRUETYPE_FNT", trueType);
    RegisterBitmapResource("DEVICE_FNT", device);
}

QImage glyph(const char *name)
{
    // Registration comes first because the lookup by name depends on it.
    registerFontGlyphs();
    QImage image = MakeModuleBitmap(name);
    if (image.isNull())
        ResourceNotFound(name);
    return image;
}

class ColorDelegate : public QStyledItemDelegate {
public:
    // The box is also the QObject parent and deletes the delegate, so FBox is a plain back pointer
    // that owns nothing.
    explicit ColorDelegate(TColorComboBox *box) : QStyledItemDelegate(box), FBox(box) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QRect r = option.rect;
        p->fillRect(r, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        const TColor colour = TColor(index.data(Qt::UserRole).toUInt());
        // With names shown the swatch runs from left + 2 to left + 23, 22 pixels, and the text
        // starts at left + 28. Without names it stretches nearly to the right edge.
        const QRect swatch(QPoint(r.left() + 2, r.top() + 2),
                           QPoint(FBox->GetDisplayNames() ? r.left() + 24 - 1 : r.right() - 3, r.bottom() - 2));
        const QColor c = ColorToQColor(colour);
        QColor frame;
        // One channel above 192 is enough for a black frame, so pure yellow and white get one. A
        // grey of exactly 192 does not: it is framed in its own colour, or in white on a selected
        // row.
        if (c.red() > 192 || c.green() > 192 || c.blue() > 192)
            frame = Qt::black;
        else
            frame = selected ? QColor(Qt::white) : c;
        p->setPen(frame);
        p->setBrush(Qt::NoBrush);
        // The rectangle is shrunk by one because drawRect would otherwise paint outside the
        // swatch; the fill then covers just the inside of the frame.
        p->drawRect(swatch.adjusted(0, 0, -1, -1));
        p->fillRect(swatch.adjusted(1, 1, -1, -1), c);
        if (FBox->GetDisplayNames()) {
            p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
            p->drawText(QRect(r.left() + 28, r.top(), r.width() - 28, r.height()), Qt::AlignVCenter | Qt::TextSingleLine,
                        index.data(Qt::DisplayRole).toString());
        }
    }

private:
    TColorComboBox *FBox;
};

class FontDelegate : public QStyledItemDelegate {
public:
    explicit FontDelegate(TFontComboBox *box)
        : QStyledItemDelegate(box), FBox(box), FTrueType(TransparentBitmap(glyph("TRUETYPE_FNT"), clDefault)),
          FDevice(TransparentBitmap(glyph("DEVICE_FNT"), clDefault))
    {
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QRect r = option.rect;
        p->fillRect(r, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        const int type = index.data(Qt::UserRole).toInt();
        // The TrueType bit is tested first and wins if both bits are set. A plain raster family
        // has neither bit and gets no glyph.
        const QImage *g = type & kTrueTypeFontType ? &FTrueType : type & kDeviceFontType ? &FDevice : nullptr;
        if (g)
            p->drawImage(QPoint(r.left() + 2, r.top() + (r.height() - g->height()) / 2), *g);
        // A row without a glyph still reserves 20 pixels, so the names line up in one column.
        const int textLeft = r.left() + (g ? g->width() : 20) + 6;
        const QString name = index.data(Qt::DisplayRole).toString();
        QFont font = FBox->font();
        // A symbol font would draw its own name as pictures, so such a family is listed in the
        // box's font even when UseFonts is on.
        if (FBox->UseFonts && (type & kNotSymbolFont))
            font.setFamilies(QStringList{name});
        p->setFont(font);
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(QRect(textLeft, r.top(), r.right() - textLeft, r.height()), Qt::AlignVCenter | Qt::TextSingleLine, name);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The width stays Qt's estimate. The height comes from the box's virtual MinItemHeight at
        // each layout, so it follows a changed font without being stored anywhere.
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(FBox->MinItemHeight());
        return s;
    }

private:
    TFontComboBox *FBox;
    QImage FTrueType, FDevice; // keyed once, drawn as they are
};

// Gives the constant's name, or for a value outside the list a dollar sign and eight hex digits:
// 0xA6CAF0 becomes $00A6CAF0.
QString standardColourName(TColor c)
{
    static const std::pair<TColor, const char *> names[] = {
        {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"}, {clNavy, "clNavy"},
        {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"}, {clSilver, "clSilver"}, {clRed, "clRed"},
        {clLime, "clLime"}, {clYellow, "clYellow"}, {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"},
        {clWhite, "clWhite"}, {clNone, "clNone"}, {clDefault, "clDefault"}, {clWindow, "clWindow"},
        {clWindowText, "clWindowText"}, {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"},
        {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clGrayText, "clGrayText"},
        {clBtnHighlight, "clBtnHighlight"}};
    for (const auto &n : names)
        if (n.first == c)
            return QString::fromLatin1(n.second);
    return QStringLiteral("$%1").arg(c, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// ----- owner-drawn combo -----------------------------------------------------------------------

TOwnerDrawComboBox::TOwnerDrawComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
}

void TOwnerDrawComboBox::SetStyle(TOwnerDrawComboStyle value)
{
    if (value == FStyle)
        return;
    FStyle = value;
    // csDropDown and csSimple both get an edit line; csDropDownList alone can only be picked from.
    setEditable(value != csDropDownList);
}

int TOwnerDrawComboBox::MinItemHeight() const
{
    return std::max(fontMetrics().height() + 1, 9);
}

void TOwnerDrawComboBox::ResetItemHeight()
{
    // Item heights come from the delegates' size hints; a new font only needs a new layout.
    updateGeometry();
    update();
}

void TOwnerDrawComboBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        ResetItemHeight();
    QComboBox::changeEvent(event);
}

// ----- colours ---------------------------------------------------------------------------------

const std::vector<std::pair<TColor, QString>> &TColorComboBox::ColorTable()
{
    // The order matters, since PopulateList selects by position: 0 to 15 are the basic colours, 16
    // to 40 the 25 system colours counted up from clSystemColor, 41 to 43 three fixed extras, then
    // clNone at 44 and clDefault at 45. The names array runs in the same order.
    static const std::vector<std::pair<TColor, QString>> table = [] {
        const TColor values[16] = {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray,
                                   clSilver, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite};
        const char *const names[46] = {
            "Черный", "Бордовый", "Зеленый", "Оливковый", "Темно-синий", "Фиолетовый", "Бирюзовый", "Серый",
            "Светло-серый", "Красный", "Светло-зеленый", "Желтый", "Синий", "Сиреневый", "Голубой", "Белый",
            "Полоса прокрутки", "Рабочая область приложения", "Заголовок активного окна",
            "Заголовок неактивного окна", "Строка меню", "Окно", "Область окна", "Текст меню", "Текст в окне",
            "Текст заголовка", "Граница активного окна", "Граница неактивного окна", "Рабочая область приложения",
            "Выделенный пункт меню", "Текст выделенного пункта меню", "Кнопки управления окном",
            "Тень кнопки управления окном", "Невыделенный текст", "Текст кнопки управления окном",
            "Текст неактивного окна", "Выделенная кнопка", "Тень рельефного объекта", "Рельефные объекты",
            "Текст всплывающей подсказки", "Всплывающая подсказка", "Кремовый", "Валюта", "Небесный", "Нет",
            "По умолчанию"};
        std::vector<std::pair<TColor, QString>> t;
        for (int i = 0; i < 16; ++i)
            t.push_back({values[i], QString::fromUtf8(names[i])});
        for (int i = 0; i < 25; ++i)
            t.push_back({clSystemColor + TColor(i), QString::fromUtf8(names[16 + i])});
        t.push_back({0xA6CAF0, QString::fromUtf8(names[41])});
        t.push_back({0xC0DCC0, QString::fromUtf8(names[42])});
        t.push_back({0xFFFBF0, QString::fromUtf8(names[43])});
        t.push_back({clNone, QString::fromUtf8(names[44])});
        t.push_back({clDefault, QString::fromUtf8(names[45])});
        return t;
    }();
    return table;
}

QString TColorComboBox::OtherCaption() { return QString::fromUtf8("Другой..."); }

TColorComboBox::TColorComboBox(QWidget *parent) : TOwnerDrawComboBox(parent)
{
    // The names are copied before PopulateList runs, because it takes its captions from
    // FColorNames rather than from the table.
    for (const auto &entry : ColorTable())
        FColorNames << entry.second;
    setItemDelegate(new ColorDelegate(this));
    // The colour passed in is the dialog's starting colour and also the result. A cancelled dialog
    // returns an invalid QColor, which leaves it untouched and reports false.
    ChooseColor = [this](TColor &color) {
        const QColor chosen = QColorDialog::getColor(ColorToQColor(color), this);
        if (!chosen.isValid())
            return false;
        color = QColorToColor(chosen);
        return true;
    };
    // activated is emitted for a user's choice only, so the setCurrentIndex calls in this class do
    // not come back through Click.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) { Click(index); });
    PopulateList();
    SetColorValue(0);
}

void TColorComboBox::PopulateList()
{
    FPopulating = true;
    clear();
    // The first 44 table entries are everything but clNone and clDefault. Those two depend on
    // their own option bits, whichever count applies.
    const int count = FAllColors ? 44 : 16;
    const auto &table = ColorTable();
    for (int i = 0; i < int(table.size()); ++i) {
        const TColor value = table[size_t(i)].first;
        if (value == clDefault && !(FOptions & coIncludeDefault))
            continue;
        if (value == clNone && !(FOptions & coIncludeNone))
            continue;
        if (!(i < count || value == clDefault || value == clNone))
            continue;
        // Custom names are matched by table position, not by item position. A list holding just
        // one name renames the first colour; the second falls back to its constant without the
        // prefix, "Maroon".
        QString name = i < FColorNames.size() ? FColorNames[i] : QString();
        if (name.isEmpty())
            name = value == clDefault ? QStringLiteral("Default") : standardColourName(value).mid(2);
        addItem(name, QVariant(uint(value)));
    }
    if (FOptions & coIncludeOther)
        addItem(OtherCaption(), QVariant(uint(FCustomColor)));
    FPopulating = false;
}

void TColorComboBox::SetAllColors(bool value)
{
    FAllColors = value;
    PopulateList();
    const TColor v = FColorValue;
    // Refilling an empty combo box may select its first item, and SetColorValue returns early when
    // an item is selected and the value is unchanged. Clearing the index makes it search the new
    // list, and also means OnChange is called.
    setCurrentIndex(-1);
    SetColorValue(v);
}

void TColorComboBox::SetOptions(TColorComboOptions value)
{
    FOptions = value;
    PopulateList();
    const TColor v = FColorValue;
    setCurrentIndex(-1);
    SetColorValue(v);
}

void TColorComboBox::SetDisplayNames(bool value)
{
    FDisplayNames = value;
    update();
}

void TColorComboBox::SetColorNames(const QStringList &names)
{
    const TColor v = FColorValue;
    FColorNames = names;
    PopulateList();
    setCurrentIndex(-1);
    SetColorValue(v);
}

TColor TColorComboBox::GetColorValue() const
{
    // With an edit line and no selected item the text decides: first an exact item caption, then a
    // decimal number, so "255" gives 255. Other text, such as the $00A6CAF0 that SetColorValue
    // writes, yields the stored value.
    if (FStyle != csDropDownList && currentIndex() < 0) {
        const int i = findText(currentText());
        if (i >= 0)
            return TColor(itemData(i).toUInt());
        bool ok = false;
        const int v = currentText().toInt(&ok);
        if (ok)
            return TColor(v);
    }
    return FColorValue;
}

void TColorComboBox::SetColorValue(TColor value)
{
    // An unchanged value is skipped only while an item is selected; callers set the index to -1 to
    // force a full pass.
    if (currentIndex() >= 0 && value == FColorValue)
        return;
    FColorValue = value;
    for (int i = 0; i < count(); ++i) {
        // The Other item is left out of the search because its data is the custom colour, which
        // may equal a listed one; the named item is preferred.
        if (TColor(itemData(i).toUInt()) == value && !(FOptions & coIncludeOther && i == count() - 1)) {
            setCurrentIndex(i);
            DoChange();
            return;
        }
    }
    if (FStyle != csDropDownList) {
        QString name = standardColourName(value);
        if (name.startsWith(QLatin1String("cl")))
            name = name.mid(2);
        // The index is cleared before the text is set, since clearing it empties the edit line.
        setCurrentIndex(-1);
        setEditText(name);
    } else if (FOptions & coIncludeOther) {
        // In a pick-only list the last item takes over the unlisted colour, so its swatch shows
        // it. Without that item nothing is selected, yet GetColorValue still returns the value.
        setItemData(count() - 1, QVariant(uint(value)));
        FCustomColor = value;
        setCurrentIndex(count() - 1);
    } else {
        setCurrentIndex(-1);
    }
    DoChange();
}

void TColorComboBox::SetCustomColor(TColor value)
{
    FCustomColor = value;
    if (FOptions & coIncludeOther)
        setItemData(count() - 1, QVariant(uint(value)));
    // Clearing the index gets past the early return in SetColorValue, so choosing the same custom
    // colour again still calls OnChange.
    setCurrentIndex(-1);
    SetColorValue(value);
}

void TColorComboBox::Click(int index)
{
    if (index < 0)
        return;
    if ((FOptions & coIncludeOther) && index == count() - 1) {
        // The Other item asks for any colour.
        TColor chosen = TColor(itemData(index).toUInt());
        if (ChooseColor && ChooseColor(chosen))
            SetCustomColor(chosen);
        return;
    }
    // Picking the colour that is already set ends in the early return of SetColorValue and makes
    // no OnChange call.
    SetColorValue(TColor(itemData(index).toUInt()));
}

void TColorComboBox::DoChange()
{
    if (!FPopulating && OnChange)
        OnChange(this);
}

// ----- fonts -----------------------------------------------------------------------------------

TFontComboBox::TFontComboBox(QWidget *parent) : TOwnerDrawComboBox(parent)
{
    // Families has to be set before PopulateList, as calling an empty std::function throws. Code
    // that replaces it later must call Reset to see the new list.
    Families = [] { return QFontDatabase::families(); };
    setItemDelegate(new FontDelegate(this));
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { DoChange(); });
    connect(this, &QComboBox::editTextChanged, this, [this](const QString &) { Change(); });
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] { Reset(); });
    PopulateList();
    // Filling the list may have selected its first family; the box starts with no font chosen.
    setCurrentIndex(-1);
}

int TFontComboBox::MinItemHeight() const
{
    // The glyph is 12 pixels high, so a row is at least 11 even when the font is smaller.
    return std::max(TOwnerDrawComboBox::MinItemHeight(), glyph("TRUETYPE_FNT").height() - 1);
}

void TFontComboBox::PopulateList()
{
    // The flag is restored, not cleared, because Reset calls this with it already set and still
    // has events to hold back afterwards.
    const bool saved = FPopulating;
    FPopulating = true;
    clear();
    QStringList listed;
    // Screen and printer offer the same families here; each family is listed once.
    for (const QString &family : Families()) {
        if (listed.contains(family, Qt::CaseSensitive))
            continue;
        const bool scalable = QFontDatabase::isSmoothlyScalable(family);
        const bool fixed = QFontDatabase::isFixedPitch(family);
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
        // A family counts as a symbol font only if it lacks Latin as well. One that reports no
        // writing systems at all passes as ANSI.
        const bool symbol = systems.contains(QFontDatabase::Symbol) && !systems.contains(QFontDatabase::Latin);
        const bool ansi = systems.isEmpty() || systems.contains(QFontDatabase::Latin);
        if ((FOptions & foAnsiOnly) && !ansi) continue;
        if ((FOptions & foTrueTypeOnly) && !scalable) continue;
        if ((FOptions & foFixedPitchOnly) && !fixed) continue;
        if (FOptions & foOEMFontsOnly) continue; // no family here uses the OEM character set
        if ((FOptions & foNoSymbolFonts) && symbol) continue;
        if ((FOptions & foScalableOnly) && !scalable) continue;
        listed << family;
        // A scalable text family gets 4 + 0x100 = 0x104; a raster symbol family gets just 1.
        const int type = (scalable ? kTrueTypeFontType : kRasterFontType) | (symbol ? 0 : kNotSymbolFont);
        addItem(family, type);
    }
    model()->sort(0);
    FPopulating = saved;
}

QString TFontComboBox::GetFontName() const { return currentText(); }

void TFontComboBox::SetFontName(const QString &name)
{
    if (currentText() == name)
        return;
    // An unlisted name stays as typed text in the editable styles, but leaves a pick-only list
    // with no selection and an empty name. OnChange is called either way.
    const int i = findText(name, Qt::MatchFixedString); // case-insensitive
    if (i >= 0) {
        setCurrentIndex(i);
    } else if (FStyle == csDropDownList) {
        setCurrentIndex(-1);
    } else {
        setCurrentIndex(-1);
        setEditText(name);
    }
    DoChange();
}

void TFontComboBox::SetDevice(TFontDevice value)
{
    FDevice = value;
    Reset();
}

void TFontComboBox::SetOptions(TFontListOptions value)
{
    FOptions = value;
    Reset();
}

void TFontComboBox::SetTrueTypeOnly(bool value)
{
    // Only the one bit changes: options of 3 become 1 when the value is false.
    SetOptions(value ? FOptions | foTrueTypeOnly : FOptions & ~unsigned(foTrueTypeOnly));
}

void TFontComboBox::Reset()
{
    const QString name = GetFontName();
    // Held during the refill and the reselection, so that neither Change nor DoChange reacts to
    // the passing states.
    FPopulating = true;
    PopulateList();
    const int i = findText(name, Qt::MatchFixedString);
    setCurrentIndex(i);
    if (i < 0 && FStyle != csDropDownList)
        setEditText(name);
    FPopulating = false;
    // Runs after the flag is cleared, or DoChange would stay silent. OnChange is called only if
    // the name was really lost, as when a pick-only list no longer has the family; a different
    // letter case does not count.
    if (GetFontName().compare(name, Qt::CaseInsensitive) != 0)
        DoChange();
}

void TFontComboBox::Change()
{
    // A typed text that names a listed family (in any letter case) selects that family.
    if (FStyle == csDropDownList || FPopulating)
        return;
    const int i = findText(currentText(), Qt::MatchFixedString);
    if (i < 0 || i == currentIndex())
        return;
    // Typing "arial" selects "Arial" and rewrites the text, which enters this method again; the
    // nested call finds the index already current and returns, so DoChange runs once.
    setCurrentIndex(i);
    DoChange();
}

void TFontComboBox::DoChange()
{
    if (!FPopulating && OnChange)
        OnChange(this);
}

TMvFontComboBox::TMvFontComboBox(QWidget *parent) : TFontComboBox(parent) {}

// The list is never reported narrower than the box: a set width of 50 on a box of 120 reads back
// as 120.
int TMvFontComboBox::GetListWidth() const { return std::max(view()->minimumWidth(), width()); }

void TMvFontComboBox::SetListWidth(int value) { view()->setMinimumWidth(value); }
