// The steps that normalise groups of `groupChannels` channels: the MEAN of each group, the values less their mean and
// the squares of that (CENTRE), each group's DIVISOR, and the scaled and shifted quotients (APPLY).

#if defined(MEAN) || defined(DIVISOR)

// A work group of at most 256 items reduces one group of channels.
__kernel void qvKernelName(INPUT_MAP in, __global float* results, int groupChannels, float epsilon, int4 sides,
                           int4 grid) {
  __local float4 shares[256];
  const int3 item = workItem();
  const int texels = texelsOf(sides);
  float4 share = 0.0f;
  for (int i = item.x; i < groupChannels * sides.y * texels; i += grid.x) {
    const int channel = item.y * groupChannels + i / texels / sides.y;
    share += readColumnsOr(0.0f, in, sides, i % texels * 4, i / texels % sides.y, channel);
  }
  const float mean = sumOfLanes(sumOverGroup(share, shares)) / (groupChannels * sides.y * sides.x);
#ifdef MEAN
  if (item.x == 0) results[item.y] = mean;
#else
  if (item.x == 0) results[item.y] = sqrt(mean + epsilon);
#endif
}

#elif defined(CENTRE)

__kernel void qvKernelName(INPUT_MAP in, PARAMETERS means, OUTPUT_MAP centred, OUTPUT_MAP squared, int groupChannels,
                           TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    const float4 value = readTexel(in, texel, y, channel) - means[channel / groupChannels];
    writeTexel(centred, texel, y, channel, value);
    writeTexel(squared, texel, y, channel, value * value);
  }
}

#elif defined(APPLY)

__kernel void qvKernelName(INPUT_MAP centred, PARAMETERS divisors, OUTPUT_MAP out, PARAMETERS factors,
                           PARAMETERS addends, int groupChannels, TILED) {
  FOR_EACH_TEXEL(texel, y, channel) {
    const float4 value = readTexel(centred, texel, y, channel) / divisors[channel / groupChannels];
    writeTexel(out, texel, y, channel, value * factors[channel] + addends[channel]);
  }
}

#endif
