/*
 * Keeps one wave sound as shared read-only bytes or as a file name, and moves it between disk, the
 * form's stream and the sound layer. Embedded picks which of the two counts when the sound is
 * tested or played. A new sound replaces the FBytes pointer and leaves the old array untouched, so
 * another holder of the earlier pointer is not disturbed. TRbWave forwards to the TRbWaveData it
 * owns.
 */
#include "RbWave.h"

#include "LeBytes.h"
#include "WaveSound.h"
#include "Components/Uc/UcFiler.h"

#include <QFile>

TRbWave::TRbWave(QObject *owner) : TRbCustomSound(owner) {}

bool TRbWaveData::IsSoundEmpty() const
{
    // A sound that is not embedded counts as present once it has a name; the disk is not looked
    // at.
    return Embedded ? Size() == 0 : FileName.empty();
}

void TRbWaveData::ClearWave()
{
    FBytes.reset();
}

void TRbWaveData::SetWaveBytes(int32_t count, const char *bytes)
{
    ClearWave();
    if (Embedded && count > 0 && bytes)
        FBytes = std::make_shared<const QByteArray>(bytes, count);
}

void TRbWaveData::Assign(const TRbWaveData *source)
{
    if (!source) {
        ClearWave();
        return;
    }
    if (source == this)
        return;
    const std::shared_ptr<const QByteArray> bytes = source->FBytes;
    FileName = source->FileName;
    Embedded = source->Embedded;
    // SetWaveBytes tests Embedded, so the flag must be copied first; without it the source's bytes
    // are dropped here.
    SetWaveBytes(bytes ? int32_t(bytes->size()) : 0, bytes ? bytes->constData() : nullptr);
}

void TRbWaveData::LoadWaveFile(const std::string &name)
{
    ClearWave();
    QFile file(QString::fromStdString(name));
    if (!file.exists())
        return;
    FileName = name;
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 || file.size() > MaxBytes)
        return;
    FBytes = std::make_shared<const QByteArray>(file.readAll());
}

void TRbWaveData::PlayWave() const
{
    if (IsSoundEmpty())
        return;
    if (Embedded)
        WaveSound::PlayAsync(FBytes);
    else
        WaveSound::PlayFileAsync(QString::fromStdString(FileName));
}

void TRbWaveData::ReadWaveData(LeReader &in)
{
    ClearWave();
    try {
        Embedded = in.U8() != 0;
        const int32_t n = in.I32();
        if (n < 0 || n > MaxNameLength)
            throw EMvFormatError("The wave sound's file name length is out of range.");
        const QByteArray name = in.Bytes(n);
        FileName.assign(name.constData(), size_t(name.size()));
        const int32_t s = in.I32();
        if (s > 0) {
            // Both limits are tested before the bytes are fetched, so a damaged count cannot cause
            // a huge read.
            if (s > MaxBytes || s > in.Remaining())
                throw EMvFormatError("The wave sound is longer than its stored data.");
            FBytes = std::make_shared<const QByteArray>(in.Bytes(s));
        }
    } catch (...) {
        ClearWave();
        throw;
    }
}

// With a 5-byte name and 3 sound bytes the record takes 1 + 4 + 5 + 4 + 3 = 17 bytes.
void TRbWaveData::WriteWaveData(LeWriter &out) const
{
    out.U8(Embedded ? 1 : 0);
    out.I32(int32_t(FileName.size()));
    out.Bytes(QByteArray(FileName.data(), qsizetype(FileName.size())));
    out.I32(Size());
    if (FBytes)
        out.Bytes(*FBytes);
}

void TRbWaveData::DefineProperties(TUcFiler &filer, const std::string &name)
{
    // Both callbacks capture this, so the object must live as long as the filer may call them.
    filer.DefineProperty(
        name,
        [this](TUcReader &reader) {
            const std::string bytes = reader.ReadBinary();
            LeReader in(QByteArray(bytes.data(), qsizetype(bytes.size())));
            ReadWaveData(in);
        },
        [this](TUcWriter &writer) {
            QByteArray bytes;
            LeWriter out(bytes);
            WriteWaveData(out);
            writer.WriteBinary(std::string(bytes.constData(), size_t(bytes.size())));
        },
        !IsSoundEmpty());
}
