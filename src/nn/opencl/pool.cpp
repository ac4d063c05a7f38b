#include "nn/opencl/pool.h"

#include "nn/opencl/super_net.h"

namespace zeph {
namespace {

bool Holds(const QvrtClImage& image, const QvrtClTensor& tensor) {
  return image.width >= tensor.width && image.height >= tensor.height && image.slices >= tensor.channels;
}

bool IsSmallerInAnyDirection(const QvrtClImage& a, const QvrtClImage& b) {
  return a.width < b.width || a.height < b.height || a.slices < b.slices;
}

}  // namespace

QvrtStatus qvGetImgFromPoolCL(QvrtClNetCtx& ctx, QvrtClTensor& tensor) {
  QvrtClImage* choice = nullptr;
  for (QvrtClImage& image : ctx.pstPoolImg) {
    const bool wanted = tensor.tag != 0 ? image.slot == qvTagSlot(tensor.tag)
                                        : !image.inUse && (!choice || IsSmallerInAnyDirection(image, *choice));
    if (wanted && Holds(image, tensor)) choice = &image;
  }
  tensor.image = choice;
  if (!choice) return QVRT_CL_ERR_IMAGE;
  choice->inUse = true;
  return 0;
}

void qvPutImgToPoolCL(const QvrtClTensor& tensor) {
  if (tensor.image) tensor.image->inUse = false;
}

}  // namespace zeph
