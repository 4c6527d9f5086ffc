#!/usr/bin/env bash
# Line coverage of the fuzz entries: builds every entry in build/coverage with clang's source-based
# coverage (-fprofile-instr-generate -fcoverage-mapping), replays a corpus through each entry once
# and prints the share of lines reached in the source files that entry is meant to read.
#   scripts/fuzz-coverage.sh                        every entry, on its seeds and its grown corpus
#   scripts/fuzz-coverage.sh Import Export          only these entries
#   FUZZ_CORPUS=seeds scripts/fuzz-coverage.sh      the committed seeds alone
# The grown corpus is the one scripts/fuzz.sh leaves in build/sanitize/corpus/<Name>; FUZZ_CORPUS
# may also name another folder that holds one corpus folder per entry. The full per-file reports
# are kept in build/coverage/reports/<Name>.txt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/coverage"
corpus_root=${FUZZ_CORPUS:-$root/build/sanitize/corpus}

# The source files each entry is meant to read, relative to src/. An entry not named here is
# reported on every source file it reaches. Where a file also holds writing or playing code, only
# its reading functions are counted ("file:F1,F2", see below).
declare -A reads=(
  [CassetteDirectory]="conversion/CassetteDirectory.cpp"
  [ContainerWrite]="recorder/LectureContainer.cpp"
  [EditJournal]="recorder/AudioEditPcmCut.cpp:FinishInterrupted,readJournal,replayStash,finish,moveJournalled,movesOf,stashOffset,preadAll,get64"
  [Export]="conversion/pipelines/ExportController.cpp conversion/pipelines/ExportJobs.cpp conversion/pipelines/ExportOggDocument.cpp recorder/SectionDirectory.cpp:ReadFooterFileEntry"
  [ExportPcm]="conversion/pipelines/ExportController.cpp conversion/pipelines/ExportJobs.cpp conversion/pipelines/ExportConverted.cpp conversion/pipelines/ExportLectureText.cpp"
  [HandOver]="platform/SingleInstance.cpp:acceptConnections,readConnection,closeConnection"
  [Id3]="conversion/Id3v1Tag.cpp:Load,LoadFromStream,LoadFromFile,HasTagMark,FieldText conversion/Id3v2Frames.cpp:Load,LoadData,CreateForId,SetId,Add,GetID3Frame,GetSize,GetBE32 conversion/Id3v2Tag.cpp:Clear,Load,LoadFromStream,LoadFromFile"
  [ImageReaders]="dormant/BmpCodec.cpp dormant/JpegCodec.cpp dormant/MvBackgroundLayer.cpp skins/TgaImage.cpp"
  [Import]="conversion/pipelines/Import"
  [ImportOggStream]="conversion/pipelines/ImportOggStream.cpp"
  [LectureFile]="notes/NoteParts.cpp:ParseStringsPart,ReadPartFile notes/AnsiText.cpp recorder/LectureContainer.cpp:IsUnopenable,IsRegularFile,Validate,Read,makePlan,fillInfo,extractRange recorder/SectionDirectory.cpp:DecodeSectionEntry,IsAcceptedSampleRate,DecodeFormatWord,TitleText,SectionNameOf,SectionTickerText,FindDirectoryMagic,Parse,ParseFooter,ReadFrom,SectionCount,FirstLiveIndex,IndexOfNumber,HasIrregularEntry,RangesWithin"
  [LectureTrailer]="notes/LectureTrailer.cpp"
  [LeftFiles]="recorder/DocumentLeftFiles.cpp recorder/LeftWorkingFiles.cpp recorder/WorkingFiles.cpp:LeftFileNames recorder/WorkingFiles.cpp:SessionFolders"
  [Mp3]="conversion/AudioInfo.cpp conversion/MpegFrameHdr.cpp"
  [Ogg]="conversion/MvOggVorbisDecode.cpp conversion/MvOggVorbisPages.cpp conversion/MvOggVorbisSplit.cpp conversion/OggLength.cpp"
  [OggChain]="conversion/OggChain.cpp"
  [OggCut]="recorder/AudioEditOggCut.cpp"
  [OggPlay]="recorder/OggPlaySource.cpp"
  [PcmCut]="recorder/AudioEditPcmCut.cpp"
  [PicStrip]="dormant/MvPicContainer.cpp:LoadFromStream,GetBitmap,GetMask,GetTransparent,GetTransparentColor"
  [PropertyStream]="Components/Uc/UcFiler.cpp Components/Uc/UcClassesPersistent.cpp"
  [RearrangeOgg]="recorder/RearrangeSaveOgg.cpp recorder/RearrangeModel.cpp"
  [RecordingJournal]="recorder/RecordingJournal.cpp:Parse,Read,get64 recorder/RecordingRecovery.cpp:Recover,SetJournalAside,RecoveredFileName,fileFromJournal,wordOf,directoryAt,syncFiledByTheStop,spliceDone,finishSplice,frameOf,fileSection,heldCopyIn,fileAtEnd,nameFree"
  [RecoveryOgg]="recorder/RecordingRecoveryOgg.cpp"
  [Rtf]="controls/rtf/RtfReader"
  [RtfPaste]="controls/rtf/RtfReader controls/rtf/RtfCodePage.cpp:CodePageOfCharset,IsDoubleByteCodePage,DecodeCodePage,cache,get controls/rtf/RtfPicture.cpp:DecodePicture,RegisterPicture,loadChecked,le32"
  [SectionEdit]="recorder/SectionEditing.cpp recorder/PcmCassette.cpp"
  [Settings]="platform/Registry.cpp"
  [SkinFile]="dormant/MvSkinFile.cpp:ReadStructure,ReadWindowData,readFile,LoadSkinStruct,LoadSkinWin,LoadSkinAll,memoryText,getText,readIndexes,readProperty,readEvent,readLists,readStructure,headerRight,readBlock,blockBounds"
  [SkinSet]="skins/SkinSetLoader.cpp skins/SkinIniFile.cpp"
  [StubPayload]="stub/StubPayload.cpp"
  [Wav]="conversion/riff/RawWavFile.cpp:Read conversion/riff/RiffFile.cpp:RiffFile,Position,FileSize,DataAvailable,ReadHead,Descend,Ascend,Read,Seek,Le32,Padded"
  [WaveData]="dormant/RbWave.cpp:ReadWaveData,LoadWaveFile dormant/WaveSound.cpp:ParseWave,checked"
  [XProcsText]="dormant/xProcsTextFiles.cpp:trimBlanks,strProfile,strFileLoad"
)

export CC=clang CXX=clang++
flags="-fprofile-instr-generate -fcoverage-mapping"
BUILD_TYPE=Debug BUILD_TARGET=quorvel_fuzzers "$root/scripts/build.sh" "$dir" \
  -DQUORVEL_FUZZ=ON -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1" -DCMAKE_C_FLAGS_DEBUG="-O1" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags"

if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for entry in "$root"/tests/*/*FuzzEntry.cpp; do
    base=$(basename "$entry" .cpp)
    names+=("${base%FuzzEntry}")
  done
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dir/profiles" "$dir/reports"
printf '%-18s %7s %7s  %s\n' entry lines reached "files (line %)"
for name in "${names[@]}"; do
  seeds="$root/tests/fixtures/fuzz/$name"
  if [ "$corpus_root" = seeds ]; then
    inputs=("$seeds")
  else
    inputs=("$corpus_root/$name" "$seeds")
  fi
  rm -f "$dir/profiles/$name".*.profraw
  # One run over every input; the profile is written when the program ends.
  LLVM_PROFILE_FILE="$dir/profiles/$name.%p.profraw" "$dir/bin/fuzz_$name" -runs=0 -timeout=60 \
    -rss_limit_mb=4096 "${inputs[@]}" >"$dir/reports/$name.log" 2>&1 || {
    echo "$name: the replay failed (see $dir/reports/$name.log)" >&2
    continue
  }
  llvm-profdata merge -sparse "$dir/profiles/$name".*.profraw -o "$dir/profiles/$name.profdata"
  llvm-cov report "$dir/bin/fuzz_$name" -instr-profile="$dir/profiles/$name.profdata" \
    >"$dir/reports/$name.txt"
  # Columns of the report: file, regions, missed, cover, functions, missed, executed, lines, missed, cover.
  # An item "file:F1,F2" counts the lines of that file's functions named F1 or F2 (with or without
  # their class and namespaces): the reading functions of a file that also holds writing code.
  files=() functions=()
  for item in ${reads[$name]:-}; do
    if [[ $item == *:* ]]; then functions+=("$item"); else files+=("$item"); fi
  done
  {
    awk -v want="${files[*]}" -v all="${#functions[@]}" '
      BEGIN { n = split(want, parts, " ") }
      $1 ~ /(^|\/)src\// {
        file = $1; sub(/^.*src\//, "", file)
        keep = (n == 0 && all == 0 && $9 < $8)
        for (i = 1; i <= n; i++) if (index(file, parts[i]) == 1) keep = 1
        if (keep && $8 > 0) print file, $8, $9
      }' "$dir/reports/$name.txt"
    for item in "${functions[@]}"; do
      # Columns of the per-function report: the name (which may hold blanks, as in "(anonymous
      # namespace)"), then regions, missed, cover, lines, missed, cover, branches, missed, cover.
      llvm-cov report -show-functions -Xdemangler=c++filt "$dir/bin/fuzz_$name" \
        -instr-profile="$dir/profiles/$name.profdata" "$root/src/${item%%:*}" |
        awk -v item="${item%%:*}" -v fn="${item#*:}" '
          BEGIN { gsub(/,/, "|", fn) }
          NF >= 10 {
            text = $0; sub(/( +[-0-9.%]+){9} *$/, "", text)
            if (text ~ ("(^|::)(" fn ")\\(")) { lines += $(NF - 5); missed += $(NF - 4) }
          }
          END { print item "(readers)", lines + 0, missed + 0 }'
    done
  } | awk -v name="$name" '
    $2 > 0 { lines += $2; missed += $3; detail = detail sprintf(" %s %.0f", $1, 100 * ($2 - $3) / $2) }
    END {
      if (lines == 0) { printf "%-18s %7s %7s  %s\n", name, 0, "-", "none of its files reached"; exit }
      printf "%-18s %7d %6.1f%% %s\n", name, lines, 100 * (lines - missed) / lines, detail
    }'
done
