// The prior boxes of a feature map, which the tiles cover. A box is one texel of the first row, as fractions of the
// image; the texel below it holds its variances.

typedef struct {
  float2 centre;  // in pixels
  float2 image;
  int clip;
  float4 variances;
} Cell;

void writeBox(OUTPUT_MAP out, int index, const Cell* cell, float2 size) {
  const float4 box = (float4)(cell->centre - 0.5f * size, cell->centre + 0.5f * size) / cell->image.xyxy;
  writeTexel(out, index, 0, 0, cell->clip ? clamp(box, 0.0f, 1.0f) : box);
  writeTexel(out, index, 1, 0, cell->variances);
}

// `layout`: the image's width and height, and the steps between cells along both.
__kernel void qvKernelName(OUTPUT_MAP out, PARAMETERS minSizes, int minCount, PARAMETERS maxSizes, PARAMETERS ratios,
                           int ratioCount, int flip, int clip, int boxesPerCell, float4 layout, float offset,
                           float4 variances, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) FOR_SHARE(x, texel, 4, sides.x) {
    const Cell cell = {((float2)(x, y) + offset) * layout.hi, layout.lo, clip, variances};
    int index = (y * sides.x + x) * boxesPerCell;
    for (int k = 0; k < minCount; ++k) {
      const float side = minSizes[k];
      writeBox(out, index++, &cell, side);
      if (maxSizes) writeBox(out, index++, &cell, sqrt(side * maxSizes[k]));
      for (int i = 0; i < ratioCount; ++i) {
        const float2 size = (float2)(side * sqrt(ratios[i]), side / sqrt(ratios[i]));
        writeBox(out, index++, &cell, size);
        if (flip) writeBox(out, index++, &cell, size.yx);
      }
    }
  }
}
