#!/usr/bin/env python3
"""Writes the 24 preset edge colour schemes as a C++ table.

Each scheme is a closed loop of 90 colours round the monitor, in the strip's
clockwise order: left 15 (bottom to top), top 30 (left to right), right 15 (top
to bottom), bottom 30 (right to left). Schemes 2..23 are drawn from eight anchor
colours (the four corners and the middle of each side), blended with a cosine
ease along the loop, so every side runs smoothly and the colour carries on round
each corner; a faint ripple, periodic in the loop, gives the look of a picture's
edge. Each channel is then scaled and nudged until its mean over the 90 colours,
rounded down, is exactly the scheme's average colour.

Standard library only. Usage:
    gen_edge_colors.py            rewrite src/settings/generated/DefaultEdgeColors.cpp
    gen_edge_colors.py --check    exit 1 when the committed file differs
"""

import math
import pathlib
import sys

SIDES = (("LeftColors", 15), ("TopColors", 30), ("RightColors", 15), ("BottomColors", 30))
LOOP = sum(n for _, n in SIDES)  # 90

# Loop positions of the anchors: bottom-left corner, middle of the left side,
# top-left corner, middle of the top, top-right corner, middle of the right side,
# bottom-right corner, middle of the bottom.
ANCHOR_POSITIONS = (0.0, 7.0, 14.5, 29.5, 44.5, 52.0, 59.5, 74.5)

# (CN, EN, TW, average as #RRGGBB, anchors as #RRGGBB in ANCHOR_POSITIONS order).
SCHEMES = [
    ("暮夜石蓝", "Midnight Slate Blue", "暮夜石藍", "#35262D",
     "#3A2A28 #4A3036 #3C3050 #2E2C4E #46344E #6A3C44 #5A3430 #2E2024"),
    ("深渊莓紫", "Abyss Berry Purple", "深淵莓紫", "#3C214E",
     "#1E0F2E #3A1850 #5A2C78 #6E3A96 #4E2470 #3C1A5A #2A1238 #281436"),
    ("林雾青岚", "Forest Verdant Mist", "林霧青嵐", "#539942",
     "#3C7A28 #2F8A35 #8CC08A #B4D4AA #88BC80 #3A9040 #4A8226 #5C9A30"),
    ("夜港蓝棕", "Harbor Nightfall", "夜港藍棕", "#1B2A4A",
     "#142036 #1A2C52 #22356A #1C3070 #2A3A66 #1C2A4C #3A3438 #10203A"),
    ("黑莓夜曲", "Blackberry Nocturne", "黑莓夜曲", "#130326",
     "#0A0118 #160330 #22053E #1C0446 #260438 #14022A #0C0120 #12031E"),
    ("薰紫流光", "Lavender Flux", "薰紫流光", "#311E3B",
     "#2A1834 #40264E #5A3470 #4A2C60 #3A2048 #2C1838 #301A3E #241430"),
    ("苔海青湾", "Mossy Teal Bay", "苔海青灣", "#818D49",
     "#6A7A38 #8A9240 #A8AA60 #9CA670 #7E9A68 #6C8A5A #8A8C3C #6E8A60"),
    ("酒红暗潮", "Burgundy Tide", "酒紅暗潮", "#4C101C",
     "#3A0A14 #5A1220 #7A1A2C #6A1426 #581020 #44101A #2E0A12 #3C0C18"),
    ("琥苔晨光", "Amber Moss Dawn", "琥苔晨光", "#776501",
     "#5A4C00 #7A6802 #A88C04 #C09A08 #9C8404 #6E6002 #505000 #626000"),
    ("赤铜云岚", "Copper Cloud Haze", "赤銅雲嵐", "#98561D",
     "#7A4012 #A45A20 #C47A3C #D29A5A #B46A2C #8E4C18 #6E3810 #84461A"),
    ("深湖苔影", "Deep Lake Moss", "深湖苔影", "#113B3A",
     "#0A2A22 #123E38 #1A504C #18585A #144848 #0E3634 #142E20 #0C2E2C"),
    ("海湾岩蓝", "Bay Slate Blue", "海灣岩藍", "#2F6182",
     "#244A60 #306078 #4A7C9C #5A8CB0 #3A6E94 #2A5878 #1E4660 #264E6C"),
    ("暮海靛影", "Indigo Dusk Sea", "暮海靛影", "#18245A",
     "#0E1A44 #16245C #283078 #30306E #1E2C70 #142254 #0C1A46 #101C4C"),
    ("澄湾天蓝", "Azure Baylight", "澄灣天藍", "#1D5D9F",
     "#0E3E78 #1A5A9C #3C84C8 #5096D4 #2E78BC #18569A #0C3C76 #104A86"),
    ("李子暮紫", "Plum Dusk", "李子暮紫", "#562836",
     "#3C1C26 #5E2C3C #7C3A4A #8C4450 #6A3040 #4E2432 #3A1A24 #442030"),
    ("烟玫紫灰", "Dusty Mauve", "煙玫紫灰", "#774F63",
     "#5E3E4E #7A5266 #967080 #A07C8C #886074 #6E4A5C #5A3C4A #6A4858"),
    ("落日橘光", "Sunset Tangerine", "落日橘光", "#BC6A36",
     "#6A3420 #B45A2A #F08A3C #FFB050 #F49040 #C0602C #703A22 #8A4428"),
    ("紫莓暮霭", "Berry Twilight", "紫莓暮靄", "#5F329B",
     "#3E2070 #5A2E96 #7C44C0 #8A50D0 #6A3CB4 #502A8C #3A1E66 #48267C"),
    ("洋玫霓虹", "Neon Rose", "洋玫霓虹", "#D0447C",
     "#B02C64 #E04484 #FF5C9C #F06090 #E63C7E #D03470 #A82A5E #C0386C"),
    ("暖雾玫灰", "Warm Mauve Mist", "暖霧玫灰", "#75514E",
     "#5C3E3C #7A5450 #9A7470 #A88480 #8C6460 #6E4A48 #583A38 #64443E"),
    ("深海群青", "Deep Ultramarine", "深海群青", "#0E3C7F",
     "#06285E #0C3C84 #1A50A8 #2058B4 #1446A0 #0A3478 #042458 #082C66"),
    ("湖湾青黛", "Teal Bay", "湖灣青黛", "#075570",
     "#02384A #065468 #0E7690 #12809C #0A6A84 #045066 #023A4C #044456"),
]

# Item 1, as given (0x00BBGGRR values, side by side in loop order).
ITEM1 = ("霓海紫潮", "Neon Violet Sea", "霓海紫潮", 0xCD447E, """
FE2B39 FE2D3D F93246 ED3757 E1366F D1348A C0359E B835A8 B431B0 B32BB7 B123BF B01DC7 B11ACB B219CD B61BD0
BA1FD2 AE18D7 A718DE A117E6 9D16EB 9815EF 9116F2 8A19F5 831BF7 7D1DF9 7621FA 7125FA 6B29FA 662DFA 6131FB
5C34FA 5937FA 5839F9 5B39F7 5F38F5 6535F2 7032ED 7C2EE7 8C2BDE 9C28D2 AA26C7 BB25B6 C824A5 D12297 DB1E8B
DA208A DD237F E9236D F92454 FE2B41 FE3437 FE4531 FE562D FE642B FE7028 FE7B26 FE8524 FE8F22 FE9C21 FEAB1F
FEAE1F FEAE20 FEAB21 FEA423 FE9D25 FE9626 FE8E29 FE862B FE7F2C FE792D FE742F FE6E30 FE6832 FE6333 FE5F34
FE5C35 FE5936 FE5536 FE5237 FE4E37 FE4B38 FE4739 FE4339 FE3F39 FE3B39 FE3839 FE3639 FE3239 FF2D39 FE2A39
""")

# Item 24: one flat colour per side; its average is not their mean.
ITEM24 = ("暮湖青黛", "Dusk Teal", "暮湖青黛", 0x484006,
          [0x0000FF] * 15 + [0x008000] * 30 + [0xFF0000] * 15 + [0x0000FF] * 30)


def rgb(text):
    v = int(text.lstrip("#"), 16)
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255)


def loop_curve(anchors, channel):
    """Cosine-eased blend between anchors round the closed loop, one value per LED."""
    pos = list(ANCHOR_POSITIONS) + [ANCHOR_POSITIONS[0] + LOOP]
    vals = [a[channel] for a in anchors] + [anchors[0][channel]]
    out = []
    for i in range(LOOP):
        x = float(i)
        for k in range(len(pos) - 1):
            if pos[k] <= x < pos[k + 1]:
                t = (x - pos[k]) / (pos[k + 1] - pos[k])
                s = (1.0 - math.cos(math.pi * t)) / 2.0
                out.append(vals[k] + (vals[k + 1] - vals[k]) * s)
                break
    return out


def ripple(i, phase):
    """A faint brightness texture, periodic in the loop so the wrap stays seamless."""
    a = 2.0 * math.pi * i / LOOP
    return 0.6 * math.sin(3 * a + phase) + 0.4 * math.sin(7 * a + 2 * phase)


def fit_mean(values, target):
    """Integers 0..255 near `values` whose sum is exactly 90 * target + 45."""
    goal = LOOP * target + LOOP // 2
    mean = sum(values) / LOOP
    v = [x * (goal / LOOP) / mean for x in values] if mean > 0 else list(values)
    for _ in range(200):
        v = [min(255.0, max(0.0, x)) for x in v]
        diff = goal - sum(v)
        if abs(diff) < 0.5:
            break
        free = [j for j, x in enumerate(v) if (x < 255.0 if diff > 0 else x > 0.0)]
        for j in free:
            v[j] += diff / len(free)
    ints = [int(round(x)) for x in v]
    diff = goal - sum(ints)
    step = 1 if diff > 0 else -1
    j = 0
    while diff != 0:
        k = (j * 37) % LOOP  # spread the nudges evenly round the loop
        if 0 <= ints[k] + step <= 255:
            ints[k] += step
            diff -= step
        j += 1
    return ints


def design(index, scheme):
    _, _, _, avg, anchor_text = scheme
    anchors = [rgb(a) for a in anchor_text.split()]
    assert len(anchors) == len(ANCHOR_POSITIONS)
    target = rgb(avg)
    phase = 0.7 * index
    channels = []
    for c in range(3):
        base = loop_curve(anchors, c)
        textured = [b + (0.06 * b + 2.0) * ripple(i, phase) for i, b in enumerate(base)]
        channels.append(fit_mean(textured, target[c]))
    r, g, b = channels
    return [r[i] | (g[i] << 8) | (b[i] << 16) for i in range(LOOP)]


def all_schemes():
    items = []
    cn, en, tw, avg, text = ITEM1
    items.append((cn, en, tw, avg, [int(x, 16) for x in text.split()]))
    for n, scheme in enumerate(SCHEMES, start=2):
        cn, en, tw, avg, _ = scheme
        r, g, b = rgb(avg)
        items.append((cn, en, tw, r | (g << 8) | (b << 16), design(n, scheme)))
    items.append(ITEM24)
    return items


def render():
    lines = [
        "// Generated by tools/gen-edge-colors/gen_edge_colors.py; do not edit by hand.",
        "// The 24 preset edge colour schemes, items 1..24 (entry 0 is unused).",
        "",
        '#include "settings/ImageEdgeColors.h"',
        "",
        "const std::array<TImageEdgeColors, 25> DefaultEdgeColors = {{",
        "    {},",
    ]
    for n, (cn, en, tw, avg, colours) in enumerate(all_schemes(), start=1):
        assert len(colours) == LOOP
        lines.append(f'    // {n}: {en}')
        lines.append(f'    {{"{cn}", "{en}", "{tw}", 0x{avg:06X},')
        start = 0
        for k, (_, count) in enumerate(SIDES):
            part = colours[start:start + count]
            start += count
            rows = [part[i:i + 10] for i in range(0, count, 10)]
            body = ",\n      ".join(", ".join(f"0x{c:06X}" for c in row) for row in rows)
            close = "}}," if k == len(SIDES) - 1 else "},"
            lines.append(f"     {{{body}{close}")
    lines.append("}};")
    return "\n".join(lines) + "\n"


def main():
    root = pathlib.Path(__file__).resolve().parents[2]
    target = root / "src" / "settings" / "generated" / "DefaultEdgeColors.cpp"
    text = render()
    if "--check" in sys.argv[1:]:
        if not target.exists() or target.read_text(encoding="utf-8") != text:
            print(f"{target} is out of date; run {pathlib.Path(__file__).name}")
            return 1
        return 0
    target.write_text(text, encoding="utf-8")
    print(f"wrote {target}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
