#!/usr/bin/env bash
# Builds the system, writes a demo settings folder with two logs on the built-in test tone (one
# stereo, one mono from the left channel, 120 segments an hour), runs halvard on it and lists what
# was recorded. Usage: scripts/demo.sh [--seconds N] [--dir FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: scripts/demo.sh [--seconds N] [--dir FOLDER]
  --seconds N   stop halvard after N seconds (0, the default: run until its window is closed)
  --dir FOLDER  the demo folder for settings, traces and logs (default: demo/)
  -h, --help    print this help and exit"
seconds=0
demo="$PWD/demo"
while (($#)); do
  case "$1" in
    -h|--help) echo "$usage"; exit 0 ;;
    --seconds|--dir)
      (($# >= 2)) || { echo "$1 takes a value" >&2; echo "$usage" >&2; exit 2; }
      if [[ "$1" == --seconds ]]; then seconds="$2"; else demo="$2"; fi
      shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "--seconds takes a whole number" >&2; exit 2; }

scripts/setup.sh
mkdir -p "$demo"
demo="$(cd "$demo" && pwd)"
export CORVANE_SETTINGS_DIR="$demo/settings" CORVANE_TRACE_DIR="$demo/trace"
mkdir -p "$CORVANE_SETTINGS_DIR" "$CORVANE_TRACE_DIR" "$demo/logs/Logger1" "$demo/logs/Logger2"
chmod 700 "$CORVANE_SETTINGS_DIR"

# The capture device list: the test tone as an extra wave-in device, after the sound cards' own.
hex=$(printf 'corvane-test:tone=1000' | od -An -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//')
cat > "$CORVANE_SETTINGS_DIR/registry.reg" <<REG
REGEDIT4

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\Corvane v3]
"WaveInDevices"=hex(7):$hex,00,00
REG
chmod 600 "$CORVANE_SETTINGS_DIR/registry.reg"

# Its number follows the capture devices of the sound cards.
device=1
if [[ -r /proc/asound/pcm ]]; then
  device=$(($(grep -c capture /proc/asound/pcm || true) + 1))
fi
cat > "$CORVANE_SETTINGS_DIR/halvard.ini" <<INI
[General]
LogCount=2
[Log1]
LogPath=$demo/logs/Logger1
SoundCardDevNum=$device
Enabled=1
Autostart=1
ChannelMode=2
[Log2]
LogPath=$demo/logs/Logger2
SoundCardDevNum=$device
Enabled=1
Autostart=1
ChannelMode=0
INI
for n in 1 2; do
  channels=2
  [[ $n == 2 ]] && channels=1
  [[ -f "$demo/logs/Logger$n/Corvane.ini" ]] || cat > "$demo/logs/Logger$n/Corvane.ini" <<LOG
[General]
Name=Demo Log $n
[LogSettings]
SegmentsPerHour=120
[LogTypes]
AudioSampleRate0=44100
AudioBits0=16
AudioChannels0=$channels
AudioFormat0=1
LOG
done
sed -i 's/$/\r/' "$CORVANE_SETTINGS_DIR/halvard.ini" "$demo"/logs/Logger*/Corvane.ini

[[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]] || export QT_QPA_PLATFORM=offscreen
echo "Running halvard on $demo (settings in $CORVANE_SETTINGS_DIR)."
if ((seconds > 0)); then
  build/bin/halvard /IGNOREAUTOLOGON &
  pid=$!
  sleep "$seconds"
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || true
else
  echo "Close its window (or press Ctrl+C) to stop."
  build/bin/halvard /IGNOREAUTOLOGON || true
fi

echo "Recorded:"
find "$demo/logs" -type f \( -iname '*.wav' -o -iname '*.inf' -o -iname '*.log' -o -iname '*.smk' \) \
  -printf '%P  %s bytes\n' | sort
