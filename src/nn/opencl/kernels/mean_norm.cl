// The input layer's (x - mean) x norm, per channel. MEAN and NORM select the steps.

__kernel void qvKernelName(INPUT_MAP in, OUTPUT_MAP out, PARAMETERS mean, PARAMETERS norm, int4 grid) {
  const int3 item = workItem();
  if (isBeyond(item, grid)) return;
  float4 value = readTexel(in, item.x, item.y, item.z);
#ifdef MEAN
  value -= mean[item.z];
#endif
#ifdef NORM
  value *= norm[item.z];
#endif
  writeTexel(out, item.x, item.y, item.z, value);
}
