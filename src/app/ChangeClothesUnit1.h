#pragma once
// The progress window of long operations: a caption and a gauge, no buttons. A new one is made
// for each operation and freed at its end.
#include <QString>

#include "Components/Uc/UcForms.h"
#include <cstdint>
#include <memory>

enum TProgressCaption {
    pcLoading, pcPreparing, pcCutting, pcUndoLastCut, pcGeneratingFile, pcCopying, pcInserting, pcPacking,
    pcOpening, pcSaving, pcCompressingFile, pcExporting, pcMergingSections, pcConverting, pcCreating,
    pcImporting, pcDecompressingSection, pcSplittingSection, pcExportingFile, pcExportingSection
};

// The sample gauge: a bar from MinValue to MaxValue with the percentage written across it.
class TCGauge : public QWidget {
    Q_OBJECT
public:
    explicit TCGauge(QWidget *parent = nullptr);
    int64_t MinValue = 0;
    int64_t MaxValue = 100;
    int64_t GetProgress() const { return FProgress; }
    void SetProgress(int64_t value);
    void AddProgress(int64_t value) { SetProgress(FProgress + value); }
    uint32_t ForeColor = 0x0080FF; // 0x00BBGGRR
    bool ShowText = true;          // the percentage across the bar
    int PercentDone() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int64_t FProgress = 0;
};

class TUcStringList;

class TChangeClothes : public TUcForm {
    Q_OBJECT
public:
    explicit TChangeClothes(QWidget *owner = nullptr);
    ~TChangeClothes() override;

    using TUcForm::SetCaption;
    void SetCaption(const QString &caption) { TUcForm::SetCaption(QStringToWide(caption)); }
    QString Caption() const { return WideToQString(GetCaption()); }
    void ShowStatus(int index);
    void ShowStatusNumber(int index, const QString &text);
    // Repaints the window on the screen at once (also before the event loop has handled its first
    // expose), at most every 30 ms so that progress costs little in long loops. Nothing else runs:
    // other events wait until the operation returns to the event loop.
    void Refresh();

    TCGauge *Gauge = nullptr;
    std::unique_ptr<TUcStringList> FCaptions;
    int Tag = 0;

private:
    qint64 FLastPaint = 0;
};

// Fills the first "%1" of a text; a text without one is returned unchanged.
QString WideReplaceFirst(const QString &text, const QString &value);

// Number of progress windows alive (two operations never show two at once).
int LiveProgressWindows();

// The progress window made at start; every operation makes its own, so this one stays unused.
extern TChangeClothes *ChangeClothes;
