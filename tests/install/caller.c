/* Creates and frees a handle, and checks the version that the installed library reports. */
#include <stdio.h>
#include <zephlens.h>

int main(void) {
  const VersionInfo* version = VLM_ZEPH_GetVersion();
  ZephHandle lens = NULL;
  ZephResult result = VLM_ZEPH_Init(&lens, ZEPH_MODE_REFOCUS);
  if (result == POK) result = VLM_ZEPH_Reset(lens);
  VLM_ZEPH_Uninit(&lens);
  if (version == NULL || version->pVersionText == NULL || lens != NULL) result = PERR_INVALID_ARG;
  printf("%s: %d\n", version && version->pVersionText ? version->pVersionText : "no version", (int)result);
  return result == POK ? 0 : 1;
}
