// Snapshot scene: the fixed colours of every picture's scene, shared by the snapshot
// renderer and the benchmark that renders the same pictures straight through the
// library, so that the two cannot drift apart. The window size is in
// snapshot_renderer.h.
#pragma once

// Red, green and blue in [0, 1].
constexpr double PlainBackground[3] = {0.5, 0.5, 0.9};        // PNG, and the JPEG's bottom
constexpr double GradientBackgroundTop[3] = {0.1, 0.1, 0.4};  // JPEG only
constexpr double SurfaceColour[3] = {0.9, 0.9, 0.9};          // under the "RGB" colours
