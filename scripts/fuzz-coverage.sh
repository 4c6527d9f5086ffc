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
# reported on every source file it reaches.
declare -A reads=(
  [CassetteDirectory]="conversion/CassetteDirectory.cpp"
  [ContainerWrite]="recorder/LectureContainer.cpp"
  [EditJournal]="recorder/AudioEditPcmCut.cpp"
  [Export]="conversion/pipelines/ExportController.cpp conversion/pipelines/ExportJobs.cpp conversion/pipelines/ExportOggDocument.cpp recorder/SectionDirectory.cpp:ReadFooterFileEntry"
  [ExportPcm]="conversion/pipelines/ExportController.cpp conversion/pipelines/ExportJobs.cpp conversion/pipelines/ExportConverted.cpp conversion/pipelines/ExportLectureText.cpp"
  [HandOver]="platform/SingleInstance.cpp"
  [Id3]="conversion/Id3v1Tag.cpp conversion/Id3v2Frames.cpp conversion/Id3v2Tag.cpp"
  [ImageReaders]="dormant/BmpCodec.cpp dormant/JpegCodec.cpp dormant/MvBackgroundLayer.cpp skins/TgaImage.cpp"
  [Import]="conversion/pipelines/Import"
  [ImportOggStream]="conversion/pipelines/ImportOggStream.cpp"
  [LectureFile]="notes/NoteParts.cpp notes/AnsiText.cpp recorder/LectureContainer.cpp recorder/SectionDirectory.cpp"
  [LectureTrailer]="notes/LectureTrailer.cpp"
  [LeftFiles]="recorder/DocumentLeftFiles.cpp recorder/LeftWorkingFiles.cpp recorder/WorkingFiles.cpp:LeftFileNames recorder/WorkingFiles.cpp:SessionFolders"
  [Mp3]="conversion/AudioInfo.cpp conversion/MpegFrameHdr.cpp"
  [Ogg]="conversion/MvOggVorbis conversion/OggLength.cpp"
  [OggChain]="conversion/OggChain.cpp"
  [OggCut]="recorder/AudioEditOggCut.cpp"
  [OggPlay]="recorder/OggPlaySource.cpp"
  [PcmCut]="recorder/AudioEditPcmCut.cpp"
  [PicStrip]="dormant/MvPicContainer.cpp"
  [PropertyStream]="Components/Uc/UcFiler.cpp Components/Uc/UcClassesPersistent.cpp"
  [RearrangeOgg]="recorder/RearrangeSaveOgg.cpp recorder/RearrangeModel.cpp"
  [RecordingJournal]="recorder/RecordingJournal.cpp recorder/RecordingRecovery.cpp"
  [RecoveryOgg]="recorder/RecordingRecoveryOgg.cpp"
  [Rtf]="controls/rtf/RtfReader"
  [RtfPaste]="controls/rtf/RtfReader controls/rtf/RtfCodePage.cpp controls/rtf/RtfPicture.cpp"
  [SectionEdit]="recorder/SectionEditing.cpp recorder/PcmCassette.cpp"
  [Settings]="platform/Registry.cpp"
  [SkinFile]="dormant/MvSkinFile.cpp dormant/MvSkinStruct.cpp"
  [SkinSet]="skins/SkinSetLoader.cpp skins/SkinIniFile.cpp"
  [StubPayload]="stub/StubPayload.cpp"
  [Wav]="conversion/riff/"
  [WaveData]="dormant/RbWave.cpp dormant/WaveSound.cpp"
  [XProcsText]="dormant/xProcsText.cpp"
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
  # An item "file:Function" counts the lines of the functions of that file whose name holds Function.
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
      llvm-cov report -show-functions -Xdemangler=c++filt "$dir/bin/fuzz_$name" \
        -instr-profile="$dir/profiles/$name.profdata" "$root/src/${item%%:*}" |
        awk -v item="$item" -v fn="${item#*:}" '
          $1 ~ ("(^|::)" fn "\\(") && NF >= 7 { lines += $(NF - 2); missed += $(NF - 1) }
          END { print item, lines + 0, missed + 0 }'
    done
  } | awk -v name="$name" '
    $2 > 0 { lines += $2; missed += $3; detail = detail sprintf(" %s %.0f", $1, 100 * ($2 - $3) / $2) }
    END {
      if (lines == 0) { printf "%-18s %7s %7s  %s\n", name, 0, "-", "none of its files reached"; exit }
      printf "%-18s %7d %6.1f%% %s\n", name, lines, 100 * (lines - missed) / lines, detail
    }'
done
