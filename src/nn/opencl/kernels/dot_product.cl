// Layers whose outputs are products of whole planes with weight rows, which mirror the planes texel by texel.

// Of the texels `first`, `first` + `stride`, ... of `planes` channels from `firstPlane` on.
float dotProduct(INPUT_MAP in, int4 inSides, int firstPlane, int planes, WEIGHTS weights, int row, int first,
                 int stride) {
  const int texels = texelsOf(inSides);
  float4 sum = 0.0f;
  for (int i = first; i < planes * inSides.y * texels; i += stride) {
    const int x = i % texels * 4, y = i / texels % inSides.y, plane = firstPlane + i / texels / inSides.y;
    sum += readColumnsOr(0.0f, in, inSides, x, y, plane) * readWeights(weights, i, row);
  }
  return sumOfLanes(sum);
}

#if defined(PER_PLANE)

// One value for each channel, from that channel alone; four to a work item.
__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, WEIGHTS weights, PARAMETERS bias, int4 inSides, int isVector,
                           int4 grid) {
  const int3 item = workItem();
  if (isBeyond(item, grid)) return;
  float values[4] = {0};
  FOR_SHARE(channel, item.x, 4, inSides.z) {
    values[channel & 3] = dotProduct(in, inSides, channel, 1, weights, channel, 0, 1) + bias[channel];
    if (!isVector) writeTexel(out, 0, 0, channel, values[channel & 3]);
  }
  if (isVector) writeTexel(out, item.x, 0, 0, everyNth(values, 1));
}

#elif defined(SHARED)

// Fully connected, into 1 x 1 planes. A work group of at most 64 items shares the work on four of them.
__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, WEIGHTS weights, PARAMETERS bias, int4 inSides, int outputs,
                           int4 grid) {
  __local float4 shares[64];
  const int3 item = workItem();
  float values[4] = {0};
  FOR_SHARE(row, item.y, 4, outputs) {
    values[row & 3] = dotProduct(in, inSides, 0, inSides.z, weights, row, item.x, grid.x);
  }
  const float4 sums = sumOverGroup(everyNth(values, 1), shares);
  if (item.x != 0) return;
  FOR_SHARE(row, item.y, 4, outputs) writeTexel(out, 0, 0, row, lane(sums, row & 3) + bias[row]);
}

#else

// Fully connected, with a weight row for each output value.
__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, WEIGHTS weights, PARAMETERS bias, int4 inSides, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    float values[4] = {0};
    FOR_SHARE(x, texel, 4, sides.x) {
      const int row = (channel * sides.y + y) * sides.x + x;
      values[x & 3] = dotProduct(in, inSides, 0, inSides.z, weights, row, 0, 1) + bias[row];
    }
    writeTexel(out, texel, y, channel, everyNth(values, 1));
  }
}

#endif
