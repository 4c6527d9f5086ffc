#pragma once
// A list box that keeps its horizontal scroll range: the width of its widest item (measured with
// an "I" added) plus a fixed extent, both taken as 16-bit values and summed in 16 bits. Items are
// added, inserted, deleted and cleared through it so that the range follows. TProListBox
// publishes it.
#include <QListWidget>
#include <cstdint>

class TProCustomListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TProCustomListBox(QWidget *parent = nullptr);

    bool AutoHorzScroll() const { return FAutoHorzScroll; }
    void SetAutoHorzScroll(bool value);
    uint32_t HorzScrollExtent() const { return FHorzScrollExtent; }
    void SetHorzScrollExtent(uint32_t value);
    int MaxItemWidth() const { return FMaxItemWidth; }
    // The extent last handed to the list: the width its horizontal scroll range covers.
    int HorizontalExtent() const { return FHorizontalExtent; }

    void AddItem(const QString &text);
    void InsertItem(int index, const QString &text);
    void DeleteItem(int index);
    void ClearItems();
    // Measures every item again and hands the extent over.
    void ResetHorizontalExtent();

protected:
    void changeEvent(QEvent *event) override;

private:
    int ItemWidth(const QString &text) const;
    void SetHorizontalExtent();
    bool FAutoHorzScroll = true;
    uint32_t FHorzScrollExtent = 0;
    int FMaxItemWidth = 0;
    int FHorizontalExtent = 0;
};

class TProListBox : public TProCustomListBox {
    Q_OBJECT
public:
    using TProCustomListBox::TProCustomListBox;
};
