#!/usr/bin/env bash
# Makes the start screen's sound, posters and background videos into media/.
# Needs Debian's sox, ffmpeg and imagemagick. The results are committed; run this
# again only to change them, then check them with the start screen's tests.
#
# Every video loops: all motion in it (drifting light, a slow breath of
# brightness) completes whole cycles in the video's five seconds.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out="$here/media"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

readonly fps=24 frames=120 loop_seconds=5

# Polygon points of a hilly skyline: a sum of sines around a baseline, closed
# along the bottom edge. $4 holds "amplitude,period,phase" triples.
ridge() {
  awk -v w="$1" -v h="$2" -v base="$3" -v waves="$4" 'BEGIN {
    n = split(waves, p, ",")
    for (x = 0; x <= w + 8; x += 8) {
      y = base
      for (i = 1; i < n; i += 3) y += p[i] * sin(6.28318 * x / p[i + 1] + p[i + 2])
      printf "%d,%d ", x, y
    }
    printf "%d,%d 0,%d", w + 8, h, h
  }'
}

# A soft round light whose colour fades to transparent at its rim.
light_sprite() { # name colour
  convert -size 96x96 radial-gradient:"$2"-none "$work/$1.png"
}

# Encodes base.png with drifting lights into a looping H.264 video.
# Each light circles its own centre once or twice per loop.
render_video() { # still sprite light-count seed crf output
  local still=$1 sprite=$2 count=$3 seed=$4 crf=$5 output=$6
  local size w h
  size=$(identify -format '%w %h' "$still")
  read -r w h <<<"$size"
  local graph
  graph=$(awk -v n="$count" -v seed="$seed" -v w="$w" -v h="$h" -v period="$loop_seconds" 'BEGIN {
    srand(seed)
    printf "[0:v]format=rgb24,eq=brightness=0.018*sin(2*PI*t/%d):eval=frame[v0];", period
    printf "[1:v]format=rgba,split=%d", n
    for (i = 1; i <= n; i++) printf "[s%d]", i
    printf ";"
    for (i = 1; i <= n; i++) {
      size = int(24 + rand() * 72)
      alpha = 0.35 + rand() * 0.5
      printf "[s%d]scale=%d:%d,colorchannelmixer=aa=%.2f[l%d];", i, size, size, alpha, i
    }
    for (i = 1; i <= n; i++) {
      cx = rand() * w; cy = h * (0.15 + rand() * 0.8)
      r = 12 + rand() * 36; turns = (rand() < 0.5) ? 1 : -1; phase = rand() * 6.28318
      printf "[v%d][l%d]overlay=x=%.1f+%.1f*cos(%d*2*PI*t/%d+%.3f):y=%.1f+%.1f*sin(%d*2*PI*t/%d+%.3f)[v%d]", \
        i - 1, i, cx, r, turns, period, phase, cy, r * 0.6, turns, period, phase, i
      if (i < n) printf ";"
    }
    printf ";[v%d]format=yuv420p[out]", n
  }')
  ffmpeg -v error -y \
    -loop 1 -framerate "$fps" -i "$still" \
    -loop 1 -framerate "$fps" -i "$sprite" \
    -filter_complex "$graph" -map '[out]' \
    -frames:v "$frames" -r "$fps" -an \
    -c:v libx264 -preset veryslow -crf "$crf" -profile:v high -pix_fmt yuv420p \
    -movflags +faststart -map_metadata -1 -fflags +bitexact \
    "$output"
}

# A baseline JPEG poster from a still.
poster() { # still width height quality output
  convert "$1" -resize "$2x$3!" -strip -interlace none -sampling-factor 4:2:0 -quality "$4" "$5"
}

onboarding_still() { # width height output
  local w=$1 h=$2
  convert -size "${w}x${h}" gradient:'#0a1826-#10303a' \
    \( -size "${w}x${h}" xc:none -fill '#2f8f8c' -draw "circle $((w * 34 / 100)),$((h * 40 / 100)) $((w * 34 / 100 + w / 5)),$((h * 40 / 100))" -blur 0x120 \) -composite \
    \( -size "${w}x${h}" xc:none -fill '#c98a4b' -draw "circle $((w * 74 / 100)),$((h * 66 / 100)) $((w * 74 / 100 + w / 7)),$((h * 66 / 100))" -blur 0x110 \) -composite \
    \( -size "${w}x${h}" xc:none -fill none -stroke '#7fd6c8' -strokewidth $((h / 14)) \
       -draw "polyline $(ridge "$w" "$h" $((h * 58 / 100)) "$((h / 12)),$((w * 9 / 10)),0.4,$((h / 30)),$((w / 3)),1.3" | sed 's/ [0-9]*,[0-9]* 0,[0-9]*$//')" \
       -blur 0x60 -channel A -evaluate multiply 0.55 +channel \) -composite \
    "$3"
}

sword_still() { # width height output
  local w=$1 h=$2
  convert -size "${w}x${h}" gradient:'#121a35-#6a5a7e' \
    \( -size "${w}x${h}" xc:none -fill '#f6e7cf' -draw "circle $((w * 71 / 100)),$((h * 24 / 100)) $((w * 71 / 100 + 34)),$((h * 24 / 100))" \
       \( +clone -blur 0x70 \) -compose screen -composite \) -compose over -composite \
    -fill '#434a72' -draw "polygon $(ridge "$w" "$h" $((h * 55 / 100)) "$((h / 9)),$((w / 2)),0.7,$((h / 25)),$((w / 7)),2.1")" \
    -fill '#2b3052' -draw "polygon $(ridge "$w" "$h" $((h * 68 / 100)) "$((h / 11)),$((w * 2 / 3)),2.4,$((h / 30)),$((w / 5)),0.3")" \
    -fill '#171a30' -draw "polygon $(ridge "$w" "$h" $((h * 80 / 100)) "$((h / 16)),$((w * 3 / 4)),4.0,$((h / 40)),$((w / 6)),1.1")" \
    -fill '#0f1124' -draw "translate $((w * 36 / 100)),$((h * 74 / 100)) rotate -6 rectangle -7,-150 7,0 rectangle -40,-150 40,-138 rectangle -5,-196 5,-150 circle 0,-204 0,-196" \
    "$3"
}

village_still() { # width height output
  local w=$1 h=$2 houses="" x i
  for i in 0 1 2 3 4 5 6; do
    x=$((w * (30 + i * 7) / 100 + (i % 2) * 12))
    houses+="rectangle $x,$((h * 70 / 100 - (i % 3) * 8)) $((x + 46)),$((h * 80 / 100)) "
    houses+="polygon $((x - 6)),$((h * 70 / 100 - (i % 3) * 8)) $((x + 23)),$((h * 62 / 100 - (i % 3) * 8)) $((x + 52)),$((h * 70 / 100 - (i % 3) * 8)) "
  done
  local windows=""
  for i in 0 1 2 3 4 5 6; do
    x=$((w * (30 + i * 7) / 100 + (i % 2) * 12 + 17))
    windows+="rectangle $x,$((h * 73 / 100 - (i % 3) * 8)) $((x + 10)),$((h * 73 / 100 - (i % 3) * 8 + 10)) "
  done
  convert -size "${w}x${h}" gradient:'#1d2c48-#e59f68' \
    -fill '#3b4a3c' -draw "polygon $(ridge "$w" "$h" $((h * 66 / 100)) "$((h / 14)),$((w * 4 / 5)),1.9,$((h / 35)),$((w / 4)),0.2")" \
    -fill '#162019' -draw "$houses" \
    \( -size "${w}x${h}" xc:none -fill '#ffc76a' -draw "$windows" \( +clone -blur 0x14 \) -compose screen -composite \) -compose over -composite \
    -fill '#1d2a21' -draw "polygon $(ridge "$w" "$h" $((h * 84 / 100)) "$((h / 20)),$((w * 2 / 3)),0.8,$((h / 45)),$((w / 5)),2.6")" \
    "$3"
}

wildwest_still() { # width height output
  local w=$1 h=$2
  convert -size "${w}x$((h * 62 / 100))" gradient:'#2b1e40-#e07a4f' \
    -size "${w}x$((h - h * 62 / 100))" gradient:'#f2a35c-#3a1c1a' -append \
    \( -size "${w}x${h}" xc:none -fill '#ffe0a6' -draw "circle $((w / 2)),$((h * 60 / 100)) $((w / 2 + 58)),$((h * 60 / 100))" \
       \( +clone -blur 0x90 \) -compose screen -composite \) -compose over -composite \
    -fill '#6a3430' -draw "polygon 0,$((h * 64 / 100)) $((w * 8 / 100)),$((h * 64 / 100)) $((w * 11 / 100)),$((h * 52 / 100)) $((w * 27 / 100)),$((h * 52 / 100)) $((w * 30 / 100)),$((h * 64 / 100)) $((w * 62 / 100)),$((h * 64 / 100)) $((w * 66 / 100)),$((h * 46 / 100)) $((w * 78 / 100)),$((h * 46 / 100)) $((w * 82 / 100)),$((h * 64 / 100)) $w,$((h * 64 / 100)) $w,$h 0,$h" \
    -fill '#3a1b1c' -draw "polygon $(ridge "$w" "$h" $((h * 78 / 100)) "$((h / 40)),$((w * 2 / 3)),0.5,$((h / 70)),$((w / 6)),1.7")" \
    -fill '#1f0f10' -draw "translate $((w * 18 / 100)),$((h * 80 / 100)) roundrectangle -11,-150 11,0 11,11 roundrectangle -52,-96 -34,-40 9,9 rectangle -52,-52 0,-38 roundrectangle 34,-118 52,-66 9,9 rectangle 0,-80 52,-66" \
    "$3"
}

make_sound() {
  local notes=(783.99 987.77 1174.66 1567.98) parts=() i delay length
  # A soft rising arpeggio (G major) whose notes ring into one chord.
  for i in "${!notes[@]}"; do
    delay=$(awk -v i="$i" 'BEGIN { printf "%.2f", i * 0.11 }')
    length=$(awk -v d="$delay" 'BEGIN { printf "%.2f", 2.9 - d }')
    sox -n -r 48000 -c 1 "$work/note$i.wav" \
      synth "$length" pluck "${notes[$i]}" synth "$length" sine mix "${notes[$i]}" \
      fade q 0.004 "$length" "$(awk -v l="$length" 'BEGIN { printf "%.2f", l - 0.05 }')" \
      pad "$delay" 0 vol 0.5
    parts+=("$work/note$i.wav")
  done
  sox -m "${parts[@]}" -c 2 "$work/chime.wav" trim 0 2.85 reverb 45 60 80 gain -n -4 fade t 0 2.85 0.6
  # 2.85 s of audio plus the encoder's delay and padding fill exactly 120 frames.
  ffmpeg -v error -y -i "$work/chime.wav" \
    -c:a libmp3lame -b:a 256k -ar 48000 -ac 2 -joint_stereo 1 \
    -write_xing 0 -id3v2_version 0 -map_metadata -1 -fflags +bitexact \
    "$out/startup-sound.mp3"
}

# One background set: the still drawn at the poster's size, the video made
# from the same still at the video's size.
make_set() { # name poster-size video-size sprite-colour light-count seed crf quality poster-file video-file
  local name=$1 poster_w=${2%x*} poster_h=${2#*x} video_w=${3%x*} video_h=${3#*x}
  "${name}_still" "$poster_w" "$poster_h" "$work/$name-still.png"
  poster "$work/$name-still.png" "$poster_w" "$poster_h" "$8" "$out/$9"
  convert "$work/$name-still.png" -resize "${video_w}x${video_h}!" "$work/$name-frame.png"
  light_sprite "$name-light" "$4"
  render_video "$work/$name-frame.png" "$work/$name-light.png" "$5" "$6" "$7" "$out/${10}"
}

make_sound
make_set onboarding 1600x1004 1280x804 'rgba(200,255,245,0.9)' 16 11 21 88 startup-bg.jpg startup-bg-onboarding.mp4
make_set sword 1280x720 1280x720 'rgba(220,230,255,0.9)' 22 23 21 88 startup-bg-sword.jpg startup-bg-sword.mp4
make_set village 1280x720 1280x720 'rgba(255,214,120,0.95)' 18 37 21 88 startup-bg-village.jpg startup-bg-village.mp4
make_set wildwest 1280x720 1280x720 'rgba(255,205,150,0.85)' 14 41 21 88 startup-bg-wildwest.jpg startup-bg-wildwest.mp4
ls -l "$out"
