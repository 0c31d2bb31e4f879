#!/usr/bin/env python3
"""Writes bench/README.md from one run of the whole benchmark binary.

    ./build/bench/vantroke_bench --benchmark_format=json --benchmark_out=run.json
    scripts/bench-tables.py run.json --load "5.1 to 7.9" --commit abc1234 \
        [--whole-process whole.json] > bench/README.md

Every area (a group of benchmark sources) gets one table: each entry of the run with its
wall time and processor time, the peer entry it is compared with (same run, same data),
the ratio of the two wall times, the load and the date. The first table holds the figures
the program is judged by: the batch process against the bare codec, its peak memory, the
previews and the full-size renders.

whole.json (optional) holds whole-process figures measured outside the binary (paired runs
of two commands), as a list of rows: {"figure", "ours", "peer", "peer_figure", "ratio",
"load", "date"}; they lead the first table.
"""

import argparse
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BENCH = os.path.join(os.path.dirname(HERE), "bench")

# (title, sources, what is measured). Every source of bench/ must be named once.
AREAS = [
    ("Paper effects end to end", ["CreaseEffectBench.cpp"],
     "1101 x 825 preview and 6000 x 4000 full-size render of each effect from its settings snapshot "
     "(placement, crinkle map, height field, displacement, lighting, shadows, background); the argument is "
     "the thread count. No peer does this work."),
    ("Crease height field, value noise and box blurs", ["CreaseFieldBench.cpp"],
     "The crease height field, value noise and the box blurs (ours over every CPU, OpenCV's `boxFilter` on one)."),
    ("Lighting: shading, drop shadows, height displacement", ["ShadingBench.cpp"],
     "`SxShading` over a 6000 x 4000 relief beside MagickCore `ShadeImage` and OpenCV `remap`; the GPU paper "
     "and drop-shadow renders beside the CPU road."),
    ("Compositing, drawing and scaling", ["CompositingBench.cpp", "DrawingBench.cpp", "ImageScaleBench.cpp"],
     "6000 x 4000 layers composited and flattened beside libvips; polygons, thick lines and a transformed "
     "image beside OpenCV; photo to preview and preview to 2000 beside OpenCV's `resize`."),
    ("Layer blend modes and `Layer::compositeOnto`", ["LayerBlendBench.cpp"],
     "The twelve blend modes on 6000 x 4000 layers beside libvips' `composite2`, and the layer median beside OpenCV."),
    ("Filters", ["FilterBench.cpp"],
     "One thread on each side, a 4000 x 3000 photo: Gaussian and unsharp beside OpenCV and libvips, colour "
     "spaces, bevel, thinning, local equalisation and displacement beside OpenCV, motion blur beside MagickCore."),
    ("Median, grey-plane operations and the CImg filters", ["MedianBench.cpp", "GreyPlaneBench.cpp", "CImgFiltersBench.cpp"],
     "Constant-time median beside OpenCV's `medianBlur`, Sobel, Otsu and adaptive threshold beside OpenCV, "
     "the CImg bridges beside bare CImg and OpenCV."),
    ("Segmentation, superpixels, posteriser and palette quantiser", ["SegmentationBench.cpp"],
     "Graph segmentation, SLIC and SEEDS beside OpenCV's ximgproc, the palette quantiser beside libimagequant, "
     "posterising beside MagickCore; one thread each side."),
    ("Codecs, property sets and base 64", ["bench_image_codecs.cpp", "PropertySetImageBench.cpp"],
     "A 24-megapixel photo decoded and encoded beside libjpeg-turbo, TIFF beside libtiff's RGBA reader, "
     "property-set images beside zlib, base 64 beside JUCE's."),
    ("The program: batch mode, the picture view, the message thread", ["BatchModeBench.cpp", "DocumentViewBench.cpp", "OpenPhotoBench.cpp", "PreviewRenderBench.cpp"],
     "`Vantroke -r in.jpg,out.jpg` on a detailed 24 MP JPEG (the whole process, pinned to four CPUs, with its "
     "peak memory, processor time and stage times from its start-up log) beside the whole `djpeg | cjpeg "
     "-quality 85` process and libjpeg-turbo in this process; the picture view's paint; the longest gap of a "
     "10 ms timer on the message thread while previews render."),
    ("Artistic operations", ["ArtisticBench.cpp", "ArtisticPaintBench.cpp", "ArtisticLinesBench.cpp"],
     "Curves, posterising, grain, noise, displacement, colour masks, flood fill, labels, oil paint, halftones, "
     "strokes, reliefs and sketch lines beside OpenCV, MagickCore and libimagequant where they have the operation."),
    ("GPU filter graph, passes and operations", ["GpuFilterGraphBench.cpp", "GpuPassesBench.cpp", "GpuOperationsBench.cpp"],
     "Filter chains through the tile pass on Mesa's llvmpipe (software GL, EGL without a display) beside the "
     "CPU road and OpenCV; the transfer floor (`copyThroughGpu`)."),
    ("GPU blurs, smoothing, colour filters, renders and watercolour",
     ["GpuBlurFiltersBench.cpp", "GpuSmoothingFiltersBench.cpp", "GpuColourFiltersBench.cpp", "GpuRendersBench.cpp", "GpuWatercolourBench.cpp"],
     "Each GPU filter or render on llvmpipe beside the CPU road and OpenCV or CImg where they have it."),
    ("Strokes, masks and brushes",
     ["StrokeMaskBench.cpp", "StrokeRenderBench.cpp", "BrushRendererBench.cpp", "BrushAddonBench.cpp", "MaskToolsBench.cpp", "SelectiveMaskBench.cpp"],
     "Curve fills and tracing beside cairo and potrace, dabs and stroke replay, the sprite renderer and its maths "
     "beside GLM, the brush add-ons, mask tools and the selective-mask wizard."),
    ("Decorations and the drawing canvas", ["DecorationsBench.cpp", "DrawingCanvasBench.cpp"],
     "The layer fun-stuff tool's overlay and drag, speech-bubble text, and the drawing dialog's canvas."),
]

# Our entry (regular expression on the run name) -> the peer entry it is compared with
# (the same expression's groups substituted).
PEERS = [
    (r"BM_BatchMode24MP_Jpeg/", "BM_BatchMode24MP_DjpegCjpegProcess/"),
    (r"BM_JpegDecode24MP_Ours/", "BM_JpegDecode24MP_TurboJpeg/"),
    (r"BM_JpegEncode24MP_(Ours|CodecOnly)/", "BM_JpegEncode24MP_TurboJpeg/"),
    (r"BM_TiffRead24MP_Ours/", "BM_TiffRead24MP_PlainReadRGBA/"),
    (r"BM_PropertySet_WriteImage_24MP", "BM_Zlib_Compress2_24MP"),
    (r"BM_PropertySet_ReadImage_24MP", "BM_Zlib_Uncompress_24MP"),
    (r"BM_BoxBlurAlpha/(\d+)", r"BM_OpenCvBoxFilter/\1"),
    (r"BM_BoxBlurRgba/(\d+)", r"BM_OpenCvBoxFilterRgba/\1"),
    (r"BM_CompositeOver/(\d+)", r"BM_VipsComposite2/\1"),
    (r"BM_FlattenOntoColour/(\d+)", r"BM_VipsFlatten/\1"),
    (r"BM_FillPolygon/", "BM_OpenCvFillPoly/"),
    (r"BM_ThickLines/", "BM_OpenCvThickLines/"),
    (r"BM_PaintImageThroughTransform/", "BM_OpenCvWarpAffine/"),
    (r"BM_Scale_AreaDownscalePhotoToPreview/", "BM_Scale_OpenCV_InterAreaPhotoToPreview/"),
    (r"BM_Scale_BilinearEnlargePreviewTo2000/", "BM_Scale_OpenCV_InterLinearPreviewTo2000/"),
    (r"BM_Scale_BicubicSampleAtPreviewTo2000/", "BM_Scale_OpenCV_InterCubicPreviewTo2000/1/"),
    (r"BM_Scale_QuarterTurnPhoto/", "BM_Scale_OpenCV_RotateQuarterTurnPhoto/"),
    (r"BM_LayerMedianFilter/(\d+)", r"BM_LayerMedianOpenCV/\1"),
    (r"BM_GaussianBlurRgba/(\d+)", r"BM_OpenCV_GaussianBlur8UC4/\1"),
    (r"BM_GaussianUnsharp065", "BM_OpenCV_GaussianUnsharp"),
    (r"BM_UnsharpMaskRgba", "BM_OpenCV_GaussianUnsharp"),
    (r"BM_IntegerGaussianPhoto/(\d+)/(\d+)", r"BM_OpenCV_GaussianBlur8UC1/\1/\2"),
    (r"BM_MotionBlurRgba", "BM_Magick_MotionBlur"),
    (r"BM_ConvertToLabBytes", "BM_OpenCV_CvtColorLab8U/0"),
    (r"BM_LabBytesToRgbaBytes", "BM_OpenCV_CvtColorLab8U/1"),
    (r"BM_ConvertToLabFloat", "BM_OpenCV_CvtColor32F/0"),
    (r"BM_ColourLoop/HSV", "BM_OpenCV_CvtColor32F/1"),
    (r"BM_ColourLoop/YCbCr", "BM_OpenCV_CvtColor32F/2"),
    (r"BM_ColourLoop/XYZ", "BM_OpenCV_CvtColor32F/3"),
    (r"BM_ColourLoop/Luv", "BM_OpenCV_CvtColor32F/4"),
    (r"BM_RenderBevelHeight/", "BM_OpenCV_DistanceTransform"),
    (r"BM_ThinBinary", "BM_OpenCV_Thinning"),
    (r"BM_EqualizeLocalHistogramDefault", "BM_OpenCV_Clahe"),
    (r"BM_ApplyDisplacementField", "BM_OpenCV_Remap"),
    (r"BM_Median_Alpha/(\d+)", r"BM_Median_OpenCV_8UC1/\1"),
    (r"BM_Median_Rgba/(\d+)", r"BM_Median_OpenCV_8UC4/\1"),
    (r"BM_Grey_SobelMagnitude", "BM_Grey_OpenCV_SobelXYSaturated"),
    (r"BM_Grey_Otsu", "BM_Grey_OpenCV_Otsu"),
    (r"BM_Grey_AdaptiveThreshold(OneThread)?/7", "BM_Grey_OpenCV_AdaptiveThreshold/7"),
    (r"BM_CImg_(Blur|Bilateral|Lanczos|Anisotropic)Bridge", r"BM_CImg_\1Bare"),
    (r"BM_CImg_WatershedFloodOurs", "BM_CImg_WatershedFloodCImg"),
    (r"BM_GraphSegmentation/(.*)", r"BM_Peer_OpenCvGraphSegmentation/\1"),
    (r"BM_SeedsMeanColours/(.*)", r"BM_Peer_OpenCvSeeds/\1"),
    (r"BM_SlicWithStep/", "BM_Peer_OpenCvSlic"),
    (r"BM_QuantizeToPalette/(.*)", r"BM_Peer_LibimagequantDirect/\1"),
    (r"BM_Posterize/(.*)", r"BM_Peer_MagickPosterize/\1"),
    (r"BM_ShadePaper", "BM_Peer_MagickShadeImage"),
    (r"BM_HeightDisplacement", "BM_Peer_OpenCvRemap"),
    (r"BM_GpuRenders_ShadowPaperGpu", "BM_ShadowPaperCpu"),
    (r"BM_GpuBlur_GaussianGroup/(\d+)/(\d+)", r"BM_GpuBlur_CpuGaussian/\1/\2"),
    (r"BM_GpuBlur_CpuGaussian/(\d+)/(\d+)", r"BM_GpuBlur_OpenCvGaussian/\1/\2"),
    (r"BM_GpuBlur_Box8/(\d+)", r"BM_GpuBlur_CpuBox8/\1"),
    (r"BM_GpuBlur_Motion/(\d+)", r"BM_GpuBlur_CpuMotionTwice/\1"),
    (r"BM_GpuBlur_Resize/(\d+)/(\d+)", r"BM_GpuBlur_CpuResize/\1/\2"),
    (r"BM_GpuBlur_CpuResize/(\d+)/(\d+)", r"BM_GpuBlur_OpenCvResize/\1/\2"),
    (r"BM_GpuBlur_Unsharp/(\d+)", r"BM_GpuBlur_CpuUnsharp/\1"),
    (r"BM_GpuColour_RgbToLab/(\d+)", r"BM_GpuColour_OpenCvRgbToLab/\1"),
    (r"BM_GpuColour_CpuConvertToLabBytes/(\d+)", r"BM_GpuColour_OpenCvRgbToLab/\1"),
    (r"BM_GpuColour_Overlay/(\d+)", r"BM_GpuColour_CpuBlendOverlay/\1"),
    (r"BM_GpuColour_Contrast/(\d+)", r"BM_GpuColour_OpenCvContrast/\1"),
    (r"BM_GpuColour_ShadowDualDepth/(\d+)", r"BM_GpuColour_CpuShadowDualDepth/\1"),
    (r"BM_GpuGraph_CpuTwoBoxPasses/(\d+)", r"BM_GpuGraph_OpenCvTwoBoxPasses/\1"),
    (r"BM_GpuGraph_TwoBoxPasses/", "BM_GpuGraph_OpenCvTwoBoxPasses/4/"),
    (r"BM_GpuRenders_LabGpu", "BM_GpuRenders_LabOpenCv"),
    (r"BM_GpuRenders_SoftShadowBlurGpu", "BM_GpuRenders_SoftShadowBlurCpu"),
    (r"BM_GpuSmoothing_BilateralTwoPass/(\d+)", r"BM_GpuSmoothing_BilateralOpenCv/\1"),
    (r"BM_GpuSmoothing_SinglePassBilateral/(\d+)", r"BM_GpuSmoothing_BilateralCImg/\1"),
    (r"BM_GpuSmoothing_TensorMapChain/(\d+)", r"BM_GpuSmoothing_StructureTensorsCpu/\1"),
    (r"BM_GpuSmoothing_StructureTensorsCpu/(\d+)", r"BM_GpuSmoothing_CornerEigenOpenCv/\1"),
    (r"BM_GpuSmoothing_AnisotropicSweep/(\d+)", r"BM_GpuSmoothing_LineIntegralCpu/\1"),
    (r"BM_GpuPasses_NeighbourhoodMedian", "BM_Peer_OpenCV_MedianBlur3"),
    (r"BM_CurveFill/(\d+)", r"BM_CurveFillCairo/\1"),
    (r"BM_TraceMaskToCurves/(\d+)", r"BM_TraceMaskPotraceCommandLine/\1"),
    (r"BM_PointListRenderToMask/(\d+)/1", r"BM_PointListStrokesCairo/\1"),
    (r"BrushMat4Multiply", "BrushGlmMat4Multiply"),
    (r"BrushMat4Inverse", "BrushGlmMat4Inverse"),
    (r"BrushVec4TransformArray", "BrushGlmVec4TransformArray"),
    (r"BM_Artistic_PaletteReplace", "BM_Peer_ImageQuantRemap"),
    (r"BM_Artistic_CurvesAdjust", "BM_Peer_OpenCV_Lut"),
    (r"BM_Artistic_DisplaceByTexture", "BM_Peer_OpenCV_Remap"),
    (r"BM_Artistic_ColourRangeMask", "BM_Peer_OpenCV_InRange"),
    (r"BM_Artistic_LabDistanceMask", "BM_Peer_OpenCV_CvtColorLab"),
    (r"BM_Artistic_FloodSelect", "BM_Peer_OpenCV_FloodFill"),
    (r"BM_Artistic_LabelRegions", "BM_Peer_OpenCV_ConnectedComponents"),
    (r"BM_Artistic_FillPolygon", "BM_Peer_OpenCV_FillPoly"),
    (r"BM_Artistic_BlendFourLevels", "BM_Peer_OpenCV_AddWeighted"),
    (r"BM_Artistic_MedianHistogram", "BM_Peer_OpenCV_MedianBlur"),
    (r"BM_Artistic_Scatter", "BM_Peer_Magick_Spread"),
    (r"BM_Artistic_HueSaturation", "BM_Peer_OpenCV_HlsLut"),
    (r"BM_Artistic_GradientField", "BM_Peer_OpenCV_Sobel"),
    (r"BM_Artistic_OilPaint(7|15)", r"BM_Peer_OpenCV_OilPainting\1"),
    (r"BM_Lines_ExtractLineSegments", "BM_Peer_OpenCV_LineSegmentDetector"),
    (r"BM_Lines_StrokesFromMaskContours", "BM_Peer_OpenCV_FindContours"),
]

# Counters worth a note beside the figure, with their short names.
NOTES = [
    ("process_cpu_ms", None),  # shown as the CPU column
    ("peak_bytes_per_pixel", "peak {:.1f} B/px"),
    ("first_decode_byte_ms", "decode starts at {:.0f} ms"),
    ("startup_share", "start-up {:.0%}"),
    ("decode_share", "decode {:.0%}"),
    ("render_share", "render {:.0%}"),
    ("encode_share", "encode {:.0%}"),
    ("longest_gap_ms", "longest gap {:.1f} ms"),
]

TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def number(value):
    """Three significant figures, thousands split by a thin blank as the tables always did."""
    if value is None:
        return ""
    if value >= 1000:
        return "{:,.0f}".format(value).replace(",", " ")
    if value >= 100:
        return "{:.0f}".format(value)
    if value >= 10:
        return "{:.1f}".format(value)
    if value >= 1:
        return "{:.2f}".format(value)
    return "{:.3g}".format(value)


def load_run(path):
    with open(path) as f:
        run = json.load(f)
    entries = []
    for b in run.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        scale = TO_MS.get(b.get("time_unit", "ns"), 1e-6)
        counters = {k: v for k, v in b.items() if isinstance(v, (int, float)) and k not in (
            "real_time", "cpu_time", "iterations", "repetitions", "repetition_index", "threads", "family_index",
            "per_family_instance_index")}
        entries.append({
            "name": b["name"],
            "wall": b["real_time"] * scale,
            "cpu": counters.get("process_cpu_ms", b["cpu_time"] * scale),
            "counters": counters,
        })
    return run.get("context", {}), entries


def source_of(name, texts):
    """The bench source that registers the entry: the one holding its base name."""
    base = name.split("/")[0]
    base = re.sub(r"<.*", "", base)
    # Where it is defined, else where it is named at all.
    for pattern in (r"(void|BENCHMARK\w*\s*\()\s*" + re.escape(base) + r"\b", r"\b" + re.escape(base) + r"\b"):
        for file, text in texts.items():
            if re.search(pattern, text):
                return file
    prefix = name.split("/")[0] + "/"
    for file, text in texts.items():
        if '"' + prefix in text:
            return file
    return None


def arguments(name):
    """The numeric arguments of a run name ("BM_X/4/2/real_time" -> ["4", "2"])."""
    return [part for part in name.split("/")[1:] if re.fullmatch(r"-?\d+", part)]


def peer_of(name, by_name):
    """The peer entry of ours: the same arguments unless the rule names its own."""
    for pattern, replacement in PEERS:
        m = re.match(pattern, name)
        if not m:
            continue
        wanted = m.expand(replacement)
        exact = wanted + name[m.end():]
        if exact in by_name:
            return exact
        fixed = bool(arguments(wanted))
        for other in by_name:
            if other.startswith(wanted) and (fixed or arguments(other) == arguments(name)):
                return other
        for other in by_name:
            if other.startswith(wanted.rstrip("/")) and not arguments(other):
                return other
    return None


def shown(name):
    """A run name without the runner's own suffixes."""
    return re.sub(r"/(process_time|real_time|manual_time|iterations:\d+|min_time:[\d.]+)", "", name)


def notes(entry):
    out = []
    for key, form in NOTES:
        if form and key in entry["counters"]:
            out.append(form.format(entry["counters"][key]))
    return ", ".join(out)


def table(rows):
    lines = ["| figure | ours ms (CPU ms) | peer | peer ms (CPU ms) | ours / peer | notes | load | date |",
             "|---|---|---|---|---|---|---|---|"]
    for r in rows:
        lines.append("| " + " | ".join(str(cell).replace("|", "\\|") for cell in r) + " |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("run", nargs="+", help="the run's JSON output (several when the run was split by --benchmark_filter)")
    parser.add_argument("--load", required=True, help="load average during the run, as `uptime` gave it")
    parser.add_argument("--commit", default="")
    parser.add_argument("--whole-process", default=None)
    parser.add_argument("--pinned", default="CPUs 4 to 7 (taskset -c 4-7)")
    parser.add_argument("--note", default="", help="a sentence on how the run went, put after the run's description")
    args = parser.parse_args()

    context, entries = {}, []
    for path in args.run:
        c, e = load_run(path)
        context = context or c
        seen = {x["name"] for x in e}
        entries = [x for x in entries if x["name"] not in seen] + e
    date = context.get("date", "")[:10]
    load = args.load
    texts = {}
    for file in sorted(os.listdir(BENCH)):
        if file.endswith(".cpp"):
            with open(os.path.join(BENCH, file)) as f:
                texts[file] = f.read()

    named = {f for _, files, _ in AREAS for f in files}
    missing = sorted(set(texts) - named)
    if missing:
        sys.exit("bench-tables: no area names " + ", ".join(missing))

    by_name = {e["name"]: e for e in entries}
    used_as_peer = set()
    pairs = {}
    for e in entries:
        p = peer_of(e["name"], by_name)
        if p and p != e["name"]:
            pairs[e["name"]] = p
    for p in pairs.values():
        if p not in pairs:
            used_as_peer.add(p)

    def row(e, figure=None):
        p = by_name.get(pairs.get(e["name"], ""))
        ratio = number(e["wall"] / p["wall"]) if p and p["wall"] > 0 else ""
        return [figure or "`" + shown(e["name"]) + "`",
                "{} ({})".format(number(e["wall"]), number(e["cpu"])),
                "`" + shown(p["name"]) + "`" if p else "-",
                "{} ({})".format(number(p["wall"]), number(p["cpu"])) if p else "",
                ratio, notes(e), load, date]

    out = []
    out.append("# Benchmarks\n")
    out.append(
        "The hot paths of Vantroke are measured with Google Benchmark in one binary, `vantroke_bench`,\n"
        "which `./test.sh` builds but does not run. When a peer library's development package is\n"
        "installed at configure time, the same binary also runs the peer's equivalent operation on\n"
        "the same data, so both figures come from one run on one machine. Peers are never needed by\n"
        "the application or the tests.\n")
    out.append("## Running\n")
    out.append(
        "    ./scripts/install-deps.sh --with-peers   # optional: OpenCV, libvips, MagickCore, djpeg/cjpeg, ... as peers\n"
        "    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo\n"
        "    cmake --build build --target vantroke_bench\n"
        "    taskset -c 4-7 ./build/bench/vantroke_bench --benchmark_format=json --benchmark_out=run.json\n"
        "    scripts/bench-tables.py run.json --load \"<uptime's load averages>\" --commit <hash> > bench/README.md\n"
        "\n"
        "`--benchmark_filter=Scale` runs a subset. Whole-process timings of two commands side by\n"
        "side (the batch run against `djpeg | cjpeg`): run them in turn, A B A B, and quote the\n"
        "medians and the pairwise ratio; the batch entry leaves its input JPEG at\n"
        "`$TMPDIR/vt-batch-bench-input.jpg` for that. On a shared machine read the CPU figures and\n"
        "compare ours with the peer within one run.\n")
    out.append("## Current figures\n")
    out.append(
        "Every table below comes from running the whole binary once{commit} on {date}, pinned to {pinned}, "
        "{cpus} logical CPUs ({mhz} MHz), Debian 12, GCC 12, RelWithDebInfo; load average during the run "
        "**{load}** (other builds shared the machine). \"ours ms (CPU ms)\" is the wall time with the "
        "processor time of every thread where the entry measures it, else of the timing thread; the ratio "
        "is of the wall times, below 1 means we are faster. Regenerate with `scripts/bench-tables.py`; the "
        "story of a change goes in its commit message.{note}\n".format(note=(" " + args.note) if args.note else "",
            commit=" at " + args.commit if args.commit else "", date=date, pinned=args.pinned,
            cpus=context.get("num_cpus", "?"), mhz=context.get("mhz_per_cpu", "?"), load=load))

    # The figures the program is judged by.
    out.append("### The program's goals\n")
    summary = []
    if args.whole_process:
        with open(args.whole_process) as f:
            for r in json.load(f):
                summary.append([r.get("figure", ""), r.get("ours", ""), r.get("peer", ""), r.get("peer_figure", ""),
                                r.get("ratio", ""), r.get("notes", ""), r.get("load", load), r.get("date", date)])
    for name, figure in [
        ("BM_BatchMode24MP_Jpeg/", "batch process, 24 MP detailed JPEG, in this run"),
        ("BM_CreaseEffectPreview/4/", "crease preview 1101 x 825, 4 threads (goal 16 ms)"),
        ("BM_FoldEffectPreview4x4/4/", "fold preview 1101 x 825, 4 threads (goal 16 ms)"),
        ("BM_CrumpleEffectPreview/4/", "crumple preview 1101 x 825, 4 threads (goal 16 ms)"),
        ("BM_CrumpleEffectPreviewNewField/4/", "crumple preview 1101 x 825 with a new seed (its height field made anew), 4 threads (goal 16 ms)"),
        ("BM_CreaseEffectFullSize24MP/4/", "crease 6000 x 4000, 4 threads"),
        ("BM_FoldEffectFullSize24MP/4/", "fold 6000 x 4000, 4 threads"),
        ("BM_CrumpleEffectFullSize24MP/4/", "crumple 6000 x 4000, 4 threads"),
    ]:
        for e in entries:
            if e["name"].startswith(name):
                summary.append(row(e, figure))
                break
    out.append(table(summary) + "\n")

    for title, files, what in AREAS:
        rows = [row(e) for e in entries
                if source_of(e["name"], texts) in files and e["name"] not in used_as_peer]
        out.append("### {} ({})\n".format(title, ", ".join("`" + f + "`" for f in files)))
        out.append(what + "\n")
        out.append((table(rows) if rows else "No entry of these sources finished in this run.") + "\n")

    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
