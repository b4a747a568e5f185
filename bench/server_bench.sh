#!/usr/bin/env bash
# Server benchmark: the built server recording 1 and 8 logs of 44.1 kHz stereo PCM (60 segments an
# hour) from the built-in test tone, beside ffmpeg recording the same format into the same segments
# from a tone fed at real-time pace through a pipe (one generator, one recorder with one segment
# output per log). The two run at the same time and are counted over the same window, in CPU time
# (user + system) of their whole processes, given per hour of audio. A window opens after the
# warm-up and only once every log of the server has begun its first segment (its first "Started
# Audio" line in its server log): before its first segment boundary a log writes no audio. Each
# pairing runs --runs times, alternating which side starts first; a figure is the median of its
# runs with their range, a ratio the median of the runs' own ratios.
# Feeds: "0.25s" hands the recorder 0.25 s of audio at a time, as the server's capture hands audio
# to its logs; "23ms" is ffmpeg's own real-time pace of 1024-sample pieces.
# Usage: bench/server_bench.sh [--seconds N] [--warmup N] [--runs N] [--logs "1 8"]
#                              [--feeds "0.25s 23ms"] [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=120
warmup=10
runs=3
counts="1 8"
feeds="0.25s 23ms"
build="$PWD/build"
usage='usage: bench/server_bench.sh [--seconds N] [--warmup N] [--runs N] [--logs "1 8"] [--feeds "0.25s 23ms"] [--build DIR]'
while (($#)); do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --warmup) warmup="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --logs) counts="$2"; shift 2 ;;
    --feeds) feeds="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
for feed in $feeds; do
  [[ $feed == 0.25s || $feed == 23ms ]] || { echo "unknown feed $feed: 0.25s or 23ms" >&2; exit 2; }
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "--runs takes a whole number above 0" >&2; exit 2; }
server="$build/bin/halvard"
[[ -x "$server" ]] || { echo "no $server: build first" >&2; exit 2; }
# A server already running from this build would take the benchmark's for a second instance.
if pgrep -x -f "$(printf '%s' "$server" | sed 's/[][\.*^$+?(){}|]/\\&/g').*" > /dev/null; then
  echo "$server is running already: stop it first" >&2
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

# Waits until every log of the server in `dir` has written its first "Started Audio" line, at most
# `limit` seconds; fails when one has not.
wait_for_first_segments() {
  local dir="$1" logs="$2" limit="$3" n started tries
  for ((tries = 0; tries < limit * 10; tries++)); do
    started=0
    for ((n = 1; n <= logs; n++)); do
      grep -qs "Started Audio" "$dir/logs/Logger$n/DATA/"*.LOG && started=$((started + 1))
    done
    ((started == logs)) && return 0
    sleep 0.1
  done
  echo "only $started of $logs logs began a segment within $limit s" >&2
  return 1
}

rss_kib() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0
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

# Starts the server on `logs` logs in a session of its own, in folder `dir`; `group` is its group.
start_server() {
  local logs="$1" dir="$2"
  write_settings "$dir" "$logs"
  mkdir -p "$dir/run" && chmod 700 "$dir/run"
  CORVANE_SETTINGS_DIR="$dir/settings" CORVANE_TRACE_DIR="$dir/trace" \
    CORVANE_DATA_DIR="$dir/data" XDG_RUNTIME_DIR="$dir/run" \
    setsid "$server" /IGNOREAUTOLOGON > "$dir/out.txt" 2>&1 &
  group=$!
}

# Starts ffmpeg's generator and recorder on `logs` segment outputs in a session of their own;
# `group` is their group. The generator writes one piece of the feed's length at a time.
start_ffmpeg() {
  local logs="$1" feed="$2" dir="$3" n tone outputs=()
  tone=sine=frequency=1000:sample_rate=44100
  [[ $feed == 0.25s ]] && tone+=:samples_per_frame=11025
  for ((n = 1; n <= logs; n++)); do
    mkdir -p "$dir/Logger$n"
    outputs+=(-map 0 -c:a pcm_s16le -f segment -segment_time 60 -segment_atclocktime 1
      "$dir/Logger$n/seg%05d.wav")
  done
  setsid bash -c 'tone="$1"; shift
    ffmpeg -hide_banner -loglevel error -re -f lavfi -i "$tone" -ac 2 -flush_packets 1 -f s16le - |
    ffmpeg -hide_banner -loglevel error -f s16le -ar 44100 -ac 2 -i - "$@"' bench "$tone" \
    "${outputs[@]}" < /dev/null > "$dir/out.txt" 2>&1 &
  group=$!
}

# One run of a pairing, both sides at once over one window; `first` names the side started first.
# Prints: server CPU s, ffmpeg CPU s (recorder and feed), recorder CPU s, server RSS KiB at the
# window's start and end.
run_pair() {
  local logs="$1" feed="$2" first="$3" dir server_group ffmpeg_group group
  local s0 s1 f0 f1 r0 r1 rss0 rss1
  dir=$(mktemp -d "$work/run.XXXXXX")
  if [[ $first == server ]]; then
    start_server "$logs" "$dir/server" && server_group=$group
    start_ffmpeg "$logs" "$feed" "$dir/ffmpeg" && ffmpeg_group=$group
  else
    start_ffmpeg "$logs" "$feed" "$dir/ffmpeg" && ffmpeg_group=$group
    start_server "$logs" "$dir/server" && server_group=$group
  fi
  sleep "$warmup"
  # A log's first segment begins at its first boundary, up to a segment (60 s) after its start.
  if ! wait_for_first_segments "$dir/server" "$logs" 120; then
    kill -TERM -- "-$server_group" "-$ffmpeg_group" 2>/dev/null || true
    wait 2>/dev/null || true
    exit 1
  fi
  s0=$(cpu_of $(group_pids "$server_group"))
  f0=$(cpu_of $(group_pids "$ffmpeg_group"))
  r0=$(cpu_of $(matching_pids "$ffmpeg_group" "-f segment"))
  rss0=$(rss_kib "$server_group")
  sleep "$seconds"
  s1=$(cpu_of $(group_pids "$server_group"))
  f1=$(cpu_of $(group_pids "$ffmpeg_group"))
  r1=$(cpu_of $(matching_pids "$ffmpeg_group" "-f segment"))
  rss1=$(rss_kib "$server_group")
  kill -TERM -- "-$server_group" "-$ffmpeg_group" 2>/dev/null || true
  wait 2>/dev/null || true
  # The next run's server would take a log processor still ending for its own.
  local tries
  for ((tries = 0; tries < 300; tries++)); do
    [[ -z "$(group_pids "$server_group")$(group_pids "$ffmpeg_group")" ]] && break
    sleep 0.1
  done
  rm -rf "$dir"
  awk -v s0="$s0" -v s1="$s1" -v f0="$f0" -v f1="$f1" -v r0="$r0" -v r1="$r1" \
    -v m0="$rss0" -v m1="$rss1" \
    'BEGIN { printf "%.3f %.3f %.3f %d %d", s1 - s0, f1 - f0, r1 - r0, m0, m1 }'
}

# "median [lowest-highest]" of the numbers given, each scaled by `factor`.
median_range() {
  local factor="$1"
  shift
  printf '%s\n' "$@" | sort -g | awk -v f="$factor" '{ v[NR] = $1 * f }
    END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
          printf "%.2f [%.2f-%.2f]", m, v[1], v[NR] }'
}

per_hour=$(awk -v s="$seconds" 'BEGIN { print 3600 / s }')
printf 'both sides at once over each window of %d s, opened after a %d s warm-up once every log\n' \
  "$seconds" "$warmup"
printf 'has begun its first segment, %d runs a pairing\n' "$runs"
printf 'alternating which starts first; CPU s per audio hour (user + system, whole processes),\n'
printf 'median [range] of the runs; a ratio is halvard / ffmpeg in the same window\n'
printf 'halvard: the server and every process it started; recorder: ffmpeg recording the segments;\n'
printf 'recorder+feed: with the real-time generator that feeds its pipe in pieces of the feed length\n'
printf '%4s %5s %20s %20s %20s %20s %20s %15s\n' logs feed halvard recorder recorder+feed \
  "halvard/recorder" "halvard/rec+feed" "halvard RSS KiB"
declare -A ours
for logs in $counts; do
  for feed in $feeds; do
    server_s=() pipeline_s=() recorder_s=() by_recorder=() by_pipeline=() rss=""
    for ((run = 0; run < runs; run++)); do
      first=server
      ((run % 2)) && first=ffmpeg
      result=$(run_pair "$logs" "$feed" "$first")
      read -r s p r m0 m1 <<< "$result"
      server_s+=("$s") pipeline_s+=("$p") recorder_s+=("$r")
      by_recorder+=("$(awk -v a="$s" -v b="$r" 'BEGIN { print (b > 0) ? a / b : 0 }')")
      by_pipeline+=("$(awk -v a="$s" -v b="$p" 'BEGIN { print (b > 0) ? a / b : 0 }')")
      rss="$m0->$m1"
    done
    halvard=$(median_range "$per_hour" "${server_s[@]}")
    [[ -n "${ours[$logs]:-}" ]] || ours[$logs]=${halvard%% *}
    printf '%4d %5s %20s %20s %20s %20s %20s %15s\n' "$logs" "$feed" "$halvard" \
      "$(median_range "$per_hour" "${recorder_s[@]}")" \
      "$(median_range "$per_hour" "${pipeline_s[@]}")" \
      "$(median_range 1 "${by_recorder[@]}")" "$(median_range 1 "${by_pipeline[@]}")" "$rss"
  done
done
if [[ -n "${ours[1]:-}" && -n "${ours[8]:-}" ]]; then
  printf '8 logs / 1 log (halvard, medians of the %s pairing): %s\n' "${feeds%% *}" \
    "$(awk -v a="${ours[8]}" -v b="${ours[1]}" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')"
fi
