/* The header is plain C, and the shared library needs nothing else. Under the address sanitizer, a leak fails too. */
#include <stddef.h>

#include "zephlens.h"

int main(void) {
  ZephHandle handle = NULL;
  if (VLM_ZEPH_Init(&handle, ZEPH_MODE_CAPTURE) != POK || handle == NULL) return 1;
  if (VLM_ZEPH_Reset(handle) != POK) return 2;
  if (VLM_ZEPH_Uninit(&handle) != POK || handle != NULL) return 3;
  return VLM_ZEPH_GetVersion()->i64Major == 6 ? 0 : 4;
}
