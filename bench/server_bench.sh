#!/usr/bin/env bash
# Server benchmark: the built server recording 1 and 8 logs of 44.1 kHz stereo PCM (60 segments an
# hour) from the built-in test tone for a fixed time, beside ffmpeg recording the same format into
# the same segments from a tone fed at real-time pace through a pipe (one generator, one recorder
# with one segment output per log). Both are counted in CPU time (user + system) of their whole
# processes over the same measured window, after a warm-up, and given per hour of audio.
# Usage: bench/server_bench.sh [--seconds N] [--warmup N] [--logs "1 8"] [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=120
warmup=10
counts="1 8"
build="$PWD/build"
while (($#)); do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --warmup) warmup="$2"; shift 2 ;;
    --logs) counts="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    *) echo "usage: bench/server_bench.sh [--seconds N] [--warmup N] [--logs \"1 8\"] [--build DIR]" >&2
       exit 2 ;;
  esac
done
[[ -x "$build/bin/halvard" ]] || { echo "no $build/bin/halvard: build first" >&2; exit 2; }
# A server already running from this build would take the benchmark's for a second instance.
if pgrep -x -f "$build/bin/halvard.*" > /dev/null; then
  echo "$build/bin/halvard is running already: stop it first" >&2
  exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
ticks=$(getconf CLK_TCK)

# CPU seconds (user + system) of the given processes and of their waited-for children.
cpu_of() {
  local total=0 pid fields
  for pid in "$@"; do
    [[ -r /proc/$pid/stat ]] || continue
    fields=$(sed 's/^.*) //' "/proc/$pid/stat")
    # After the name: state is field 1, utime 12, stime 13, cutime 14, cstime 15.
    total=$(awk -v f="$fields" -v t="$total" 'BEGIN { split(f, a, " ");
      print t + a[12] + a[13] + a[14] + a[15] }')
  done
  awk -v t="$total" -v k="$ticks" 'BEGIN { printf "%.3f", t / k }'
}

# Every process of a process group: a pipeline's members and the server's children alike.
group_pids() {
  ps -o pid= -g "$1" 2>/dev/null | tr -s ' \n' ' '
}

# The processes of a group whose command line holds `pattern`.
matching_pids() {
  local group="$1" pattern="$2" pid
  for pid in $(group_pids "$group"); do
    tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -q -- "$pattern" && printf '%s ' "$pid"
  done
}

rss_kib() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0
}

# Over the measured window: CPU s of the whole group, CPU s of the members matching `pattern`,
# and the resident KiB of the group leader at the start and at the end. The group is ended after.
measure_group() {
  local group="$1" pattern="$2" all0 all1 part0 part1 rss0 rss1
  sleep "$warmup"
  all0=$(cpu_of $(group_pids "$group"))
  part0=$(cpu_of $(matching_pids "$group" "$pattern"))
  rss0=$(rss_kib "$group")
  sleep "$seconds"
  all1=$(cpu_of $(group_pids "$group"))
  part1=$(cpu_of $(matching_pids "$group" "$pattern"))
  rss1=$(rss_kib "$group")
  kill -TERM -- "-$group" 2>/dev/null || true
  wait 2>/dev/null || true
  awk -v a0="$all0" -v a1="$all1" -v p0="$part0" -v p1="$part1" -v r0="$rss0" -v r1="$rss1" \
    'BEGIN { printf "%.3f %.3f %d %d", a1 - a0, p1 - p0, r0, r1 }'
}

# A settings folder with `logs` logs on the test tone, in the layout scripts/demo.sh writes.
write_settings() {
  local dir="$1" logs="$2" n hex device=1
  mkdir -p "$dir/settings" "$dir/trace"
  chmod 700 "$dir/settings"
  hex=$(printf 'corvane-test:tone=1000' | od -An -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//')
  printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\Corvane v3]\n"WaveInDevices"=hex(7):%s,00,00\n' \
    "$hex" > "$dir/settings/registry.reg"
  chmod 600 "$dir/settings/registry.reg"
  if [[ -r /proc/asound/pcm ]]; then
    device=$(($(grep -c capture /proc/asound/pcm || true) + 1))
  fi
  {
    printf '[General]\nLogCount=%d\n' "$logs"
    for ((n = 1; n <= logs; n++)); do
      printf '[Log%d]\nLogPath=%s\nSoundCardDevNum=%d\nEnabled=1\nAutostart=1\nChannelMode=2\n' \
        "$n" "$dir/logs/Logger$n" "$device"
    done
  } > "$dir/settings/halvard.ini"
  for ((n = 1; n <= logs; n++)); do
    mkdir -p "$dir/logs/Logger$n"
    printf '[General]\nName=Bench Log %d\n[LogSettings]\nSegmentsPerHour=60\n[LogTypes]\nAudioSampleRate0=44100\nAudioBits0=16\nAudioChannels0=2\nAudioFormat0=1\n' \
      "$n" > "$dir/logs/Logger$n/Corvane.ini"
  done
  sed -i 's/$/\r/' "$dir/settings/halvard.ini" "$dir"/logs/Logger*/Corvane.ini
}

run_server() {
  local logs="$1" dir="$work/server$1"
  write_settings "$dir" "$logs"
  mkdir -p "$dir/run" && chmod 700 "$dir/run"
  CORVANE_SETTINGS_DIR="$dir/settings" CORVANE_TRACE_DIR="$dir/trace" \
    CORVANE_DATA_DIR="$dir/data" XDG_RUNTIME_DIR="$dir/run" \
    setsid "$build/bin/halvard" /IGNOREAUTOLOGON > "$dir/out.txt" 2>&1 &
  measure_group "$!" "bin/halvard"
}

run_ffmpeg() {
  local logs="$1" dir="$work/ffmpeg$1" n outputs=()
  for ((n = 1; n <= logs; n++)); do
    mkdir -p "$dir/Logger$n"
    outputs+=(-map 0 -c:a pcm_s16le -f segment -segment_time 60 -segment_atclocktime 1
      "$dir/Logger$n/seg%05d.wav")
  done
  setsid bash -c 'ffmpeg -hide_banner -loglevel error -re -f lavfi \
      -i sine=frequency=1000:sample_rate=44100 -ac 2 -f s16le - |
    ffmpeg -hide_banner -loglevel error -f s16le -ar 44100 -ac 2 -i - "$@"' bench "${outputs[@]}" \
    < /dev/null > "$dir/out.txt" 2>&1 &
  measure_group "$!" "-f segment"
}

per_hour() {
  awk -v c="$1" -v s="$seconds" 'BEGIN { printf "%.2f", c / s * 3600 }'
}
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'
}

printf 'measured %d s after a %d s warm-up; CPU s per audio hour (user + system, whole processes)\n' \
  "$seconds" "$warmup"
printf 'halvard: the server and every process it started; ffmpeg: the recorder alone, and with the\n'
printf 'real-time generator that feeds its pipe\n'
printf '%5s %9s %10s %13s %10s %11s %14s\n' logs halvard recorder recorder+feed "/recorder" \
  "/recorder+feed" "halvard RSS KiB"
declare -A ours
for logs in $counts; do
  read -r server _ rss0 rss1 <<< "$(run_server "$logs")"
  read -r pipeline recorder _ _ <<< "$(run_ffmpeg "$logs")"
  ours[$logs]=$(per_hour "$server")
  printf '%5d %9s %10s %13s %10s %11s %7d->%d\n' "$logs" "${ours[$logs]}" "$(per_hour "$recorder")" \
    "$(per_hour "$pipeline")" "$(ratio "$server" "$recorder")" "$(ratio "$server" "$pipeline")" \
    "$rss0" "$rss1"
done
if [[ -n "${ours[1]:-}" && -n "${ours[8]:-}" ]]; then
  printf '8 logs / 1 log (halvard): %s\n' "$(ratio "${ours[8]}" "${ours[1]}")"
fi
