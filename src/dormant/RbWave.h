#pragma once
// The wave-sound component: an abstract sound other components accept (Play, Empty), and a
// component holding one wave sound, either its bytes (stored with the form) or a file name played
// from disk. Its stored form: embedded flag (byte), name length and name, byte count and bytes.
#include <QObject>

#include <memory>
#include <string>

class LeReader;
class LeWriter;
class QByteArray;
class TUcFiler;

class TRbCustomSound : public QObject {
public:
    explicit TRbCustomSound(QObject *owner = nullptr) : QObject(owner) {}
    virtual void Play() {}
    virtual bool Empty() const { return true; }
};

class TRbWaveData {
public:
    // The largest wave sound stored or loaded.
    static constexpr int64_t MaxBytes = int64_t(64) << 20;
    static constexpr int32_t MaxNameLength = 4096;

    bool Embedded = true;
    std::string FileName;

    bool IsSoundEmpty() const;
    void ClearWave();
    void SetWaveBytes(int32_t count, const char *bytes);
    void Assign(const TRbWaveData *source);
    // A missing file (or one over MaxBytes) leaves the data cleared with its old name.
    void LoadWaveFile(const std::string &name);
    void PlayWave() const;
    // Raises EMvFormatError for a negative name length or byte count larger than the bytes left;
    // the data is then cleared.
    void ReadWaveData(LeReader &in);
    void WriteWaveData(LeWriter &out) const;
    // The sound as the binary property of the given name of a stored form, read with
    // ReadWaveData and written with WriteWaveData, and written only when the sound is not empty.
    void DefineProperties(TUcFiler &filer, const std::string &name = "Data");
    int32_t Size() const { return FBytes ? int32_t(FBytes->size()) : 0; }
    const QByteArray *Bytes() const { return FBytes.get(); }

private:
    // Shared with the sound layer while it plays.
    std::shared_ptr<const QByteArray> FBytes;
};

class TRbWave : public TRbCustomSound {
public:
    explicit TRbWave(QObject *owner = nullptr);
    void Play() override { FWave.PlayWave(); }
    bool Empty() const override { return FWave.IsSoundEmpty(); }
    TRbWaveData &Wave() { return FWave; }
    void SetWave(const TRbWaveData &data) { FWave.Assign(&data); }
    // The component's part of its form's stream: its sound as the property "Wave.Data".
    void DefineProperties(TUcFiler &filer) { FWave.DefineProperties(filer, "Wave.Data"); }

private:
    TRbWaveData FWave;
};

// The texts of the editors that choose a sound (RbWaveEditors).
inline constexpr const char *RbWaveFilter = "Wave files (*.wav)|*.wav|All files (*.*)|*.*";
inline constexpr const char *RbWaveEmbedQuestion = "Do you wand the sond data to be part of the executable ?";
inline constexpr const char *RbWaveSilence = "(Silence)";
