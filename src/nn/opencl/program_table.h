// Every device program, with its slot in the environment.
#pragma once

#include <cstdlib>

#include "nn/opencl/program.h"

namespace zeph {

// clang-format off
inline constexpr QvrtClProgram kQvrtClProgramTable[] = {
    // The input layer.
    {10, 0, "qvSubMeanKernel", "mean_norm.cl", "-DMEAN", QVRT_CL_FIXED_LOCAL},
    {10, 1, "qvMulNormKernel", "mean_norm.cl", "-DNORM", QVRT_CL_FIXED_LOCAL},
    {10, 2, "qvSubMeanMulNormKernel", "mean_norm.cl", "-DMEAN -DNORM", QVRT_CL_FIXED_LOCAL | QVRT_CL_MASKS_ERROR},

    // Convolution.
    {1, 1, "qvConv1x1S1Kernel", "convolution_1x1.cl", "-DSTRIDE=1 -DCHANNELS=4"},
    {1, 2, "qvConv1x1S2Kernel", "convolution_1x1.cl", "-DSTRIDE=2 -DROWS=2 -DCHANNELS=4"},
    {13, 0, "qvConv2x2S1Kernel", "convolution.cl", "-DKH=2 -DKW=2 -DROWS=2 -DCHANNELS=2", QVRT_CL_MASKS_ERROR},
    {13, 2, "qvConv2x2S2Kernel", "convolution.cl", "-DKH=2 -DKW=2 -DSTRIDE=2", QVRT_CL_MASKS_ERROR},
    {1, 0, "qvConv3x3S1Kernel", "convolution.cl", "-DKH=3 -DKW=3 -DROWS=2 -DCHANNELS=2", QVRT_CL_MASKS_ERROR},
    {1, 3, "qvConv3x3S2Kernel", "convolution.cl", "-DKH=3 -DKW=3 -DSTRIDE=2 -DROWS=2 -DCHANNELS=2",
     QVRT_CL_MASKS_ERROR},
    {0, 10, "qvConv4x4S1Kernel", "convolution.cl", "-DKH=4 -DKW=4 -DROWS=2 -DCHANNELS=2",
     QVRT_CL_MASKS_ERROR | QVRT_CL_FIXED_LOCAL | QVRT_CL_FLUSHES},
    {13, 1, "qvConv4x4S2Kernel", "convolution.cl", "-DKH=4 -DKW=4 -DSTRIDE=2 -DROWS=2 -DCHANNELS=2",
     QVRT_CL_MASKS_ERROR},
    {1, 4, "qvConv5x5S1Kernel", "convolution.cl", "-DKH=5 -DKW=5 -DROWS=3"},
    {1, 5, "qvConv5x5S2Kernel", "convolution.cl", "-DKH=5 -DKW=5 -DSTRIDE=2 -DROWS=2 -DCHANNELS=2"},
    {1, 6, "qvConv7x7S1Kernel", "convolution.cl", "-DKH=7 -DKW=7 -DROWS=4"},
    {1, 10, "qvConv7x7S2Kernel", "convolution.cl", "-DKH=7 -DKW=7 -DSTRIDE=2 -DROWS=2", QVRT_CL_MASKS_ERROR},
    {1, 7, "qvConv3x3D2Kernel", "convolution.cl", "-DKH=3 -DKW=3 -DDILATION=2 -DROWS=2 -DCHANNELS=2 -DROW_GAP=2"},
    {1, 8, "qvConv3x3D4Kernel", "convolution.cl", "-DKH=3 -DKW=3 -DDILATION=4 -DROWS=2 -DCHANNELS=2 -DROW_GAP=4"},
    {1, 9, "qvConv3x3D8Kernel", "convolution.cl", "-DKH=3 -DKW=3 -DDILATION=8 -DROWS=2 -DCHANNELS=2 -DROW_GAP=8"},
    {13, 3, "qvConv3x3D16Kernel", "convolution.cl", "-DKH=3 -DKW=3 -DDILATION=16 -DROWS=2 -DCHANNELS=2 -DROW_GAP=8"},
    {2, 6, "qvConv1x3Kernel", "convolution.cl", "-DKH=1 -DKW=3 -DCHANNELS=2"},
    {2, 7, "qvConv3x1Kernel", "convolution.cl", "-DKH=3 -DKW=1 -DROWS=2 -DCHANNELS=2"},
    {16, 2, "qvConv1x5Kernel", "convolution.cl", "-DKH=1 -DKW=5 -DCHANNELS=2", QVRT_CL_FLUSHES},
    {16, 3, "qvConv5x1Kernel", "convolution.cl", "-DKH=5 -DKW=1 -DROWS=2 -DCHANNELS=2", QVRT_CL_FLUSHES},
    {16, 0, "qvConv1x7Kernel", "convolution.cl", "-DKH=1 -DKW=7 -DCHANNELS=2", QVRT_CL_FLUSHES},
    {16, 1, "qvConv7x1Kernel", "convolution.cl", "-DKH=7 -DKW=1 -DROWS=2 -DCHANNELS=2", QVRT_CL_FLUSHES},

    // Depthwise convolution.
    {12, 6, "qvConvDw1x1S1Kernel", "convolution.cl", "-DDEPTHWISE -DKH=1 -DKW=1 -DCHANNELS=4"},
    {12, 7, "qvConvDw1x1S2Kernel", "convolution.cl", "-DDEPTHWISE -DKH=1 -DKW=1 -DSTRIDE=2 -DCHANNELS=4"},
    {2, 8, "qvConvDw1x3Kernel", "convolution.cl", "-DDEPTHWISE -DKH=1 -DKW=3 -DTEXELS=2 -DROWS=2"},
    {2, 9, "qvConvDw3x1Kernel", "convolution.cl", "-DDEPTHWISE -DKH=3 -DKW=1 -DROWS=4"},
    {12, 5, "qvConvDw3x3S1Kernel", "convolution.cl", "-DDEPTHWISE -DKH=3 -DKW=3 -DROWS=2"},
    {16, 5, "qvConvDw3x3S1PadKernel", "convolution.cl", "-DDEPTHWISE -DKH=3 -DKW=3 -DPAD=1 -DROWS=2"},
    {12, 8, "qvConvDw3x3S2Kernel", "convolution.cl", "-DDEPTHWISE -DKH=3 -DKW=3 -DSTRIDE=2 -DROWS=2"},
    {16, 6, "qvConvDw3x3S2PadKernel", "convolution.cl", "-DDEPTHWISE -DKH=3 -DKW=3 -DSTRIDE=2 -DPAD=0 -DROWS=2"},
    {12, 9, "qvConvDw5x5S1Kernel", "convolution.cl", "-DDEPTHWISE -DKH=5 -DKW=5 -DROWS=2"},
    {16, 7, "qvConvDw5x5S1PadKernel", "convolution.cl", "-DDEPTHWISE -DKH=5 -DKW=5 -DPAD=2 -DROWS=2"},
    {12, 10, "qvConvDw5x5S2Kernel", "convolution.cl", "-DDEPTHWISE -DKH=5 -DKW=5 -DSTRIDE=2 -DROWS=2"},
    {16, 8, "qvConvDw5x5S2PadKernel", "convolution.cl", "-DDEPTHWISE -DKH=5 -DKW=5 -DSTRIDE=2 -DPAD=1 -DROWS=2"},
    {12, 11, "qvConvDw7x7S1Kernel", "convolution.cl", "-DDEPTHWISE -DKH=7 -DKW=7 -DROWS=2"},
    {1, 11, "qvConvDw7x7S2Kernel", "convolution.cl", "-DDEPTHWISE -DKH=7 -DKW=7 -DSTRIDE=2 -DROWS=2"},
    {2, 11, "qvConvDw3x3D2Kernel", "convolution.cl", "-DDEPTHWISE -DKH=3 -DKW=3 -DDILATION=2 -DROWS=2 -DROW_GAP=2",
     QVRT_CL_FIXED_LOCAL | QVRT_CL_FLUSHES},
    {16, 4, "qvConvDw3x3D4Kernel", "convolution.cl", "-DDEPTHWISE -DKH=3 -DKW=3 -DDILATION=4 -DROWS=2 -DROW_GAP=4",
     QVRT_CL_FIXED_LOCAL | QVRT_CL_FLUSHES},
    {0, 4, "qvConvDwGlobalKernel", "dot_product.cl", "-DPER_PLANE"},

    // Convolution with its Relu. The activation is an argument, so most of these are the same code as above.
    {2, 0, "qvConvRelu1x1S1Kernel", "convolution_1x1.cl", "-DSTRIDE=1 -DROWS=2 -DCHANNELS=4"},
    {2, 5, "qvConvRelu1x1S1C6Kernel", "convolution_1x1.cl", "-DSTRIDE=1 -DCHANNELS=6"},
    {2, 1, "qvConvRelu1x1S2Kernel", "convolution_1x1.cl", "-DSTRIDE=2 -DCHANNELS=4"},
    {2, 2, "qvConvRelu1x3Kernel", "convolution.cl", "-DKH=1 -DKW=3 -DCHANNELS=2"},
    {2, 3, "qvConvRelu3x1Kernel", "convolution.cl", "-DKH=3 -DKW=1 -DROWS=2 -DCHANNELS=2"},
    {2, 4, "qvConvRelu3x3S1Kernel", "convolution.cl", "-DKH=3 -DKW=3 -DROWS=2 -DCHANNELS=2", QVRT_CL_MASKS_ERROR},
    {2, 10, "qvConvRelu3x3S2Kernel", "convolution.cl", "-DKH=3 -DKW=3 -DSTRIDE=2 -DROWS=2 -DCHANNELS=2",
     QVRT_CL_MASKS_ERROR},
    {5, 0, "qvConvRelu5x5S2Kernel", "convolution.cl", "-DKH=5 -DKW=5 -DSTRIDE=2 -DROWS=2 -DCHANNELS=2"},
    {5, 1, "qvConvRelu7x7S1Kernel", "convolution.cl", "-DKH=7 -DKW=7 -DROWS=4"},
    {5, 2, "qvConvRelu7x7S2Kernel", "convolution.cl", "-DKH=7 -DKW=7 -DSTRIDE=2 -DROWS=2"},
    {3, 5, "qvConvRelu3x3D2Kernel", "convolution.cl", "-DKH=3 -DKW=3 -DDILATION=2 -DROWS=2 -DCHANNELS=2 -DROW_GAP=2",
     QVRT_CL_MASKS_ERROR},
    {3, 6, "qvConvRelu3x3D4Kernel", "convolution.cl", "-DKH=3 -DKW=3 -DDILATION=4 -DROWS=2 -DCHANNELS=2 -DROW_GAP=4",
     QVRT_CL_MASKS_ERROR},
    {3, 7, "qvConvRelu3x3D8Kernel", "convolution.cl", "-DKH=3 -DKW=3 -DDILATION=8 -DROWS=2 -DCHANNELS=2 -DROW_GAP=8",
     QVRT_CL_MASKS_ERROR},
    {5, 3, "qvConvReluDw1x1S1Kernel", "convolution.cl", "-DDEPTHWISE -DKH=1 -DKW=1 -DCHANNELS=4"},
    {5, 4, "qvConvReluDw1x1S2Kernel", "convolution.cl", "-DDEPTHWISE -DKH=1 -DKW=1 -DSTRIDE=2 -DCHANNELS=4"},
    {5, 5, "qvConvReluDw1x3Kernel", "convolution.cl", "-DDEPTHWISE -DKH=1 -DKW=3 -DTEXELS=2 -DROWS=2"},
    {5, 6, "qvConvReluDw3x1Kernel", "convolution.cl", "-DDEPTHWISE -DKH=3 -DKW=1 -DROWS=4"},
    {5, 7, "qvConvReluDw3x3S1Kernel", "convolution.cl", "-DDEPTHWISE -DKH=3 -DKW=3 -DROWS=2"},
    {5, 8, "qvConvReluDw3x3S2Kernel", "convolution.cl", "-DDEPTHWISE -DKH=3 -DKW=3 -DSTRIDE=2 -DROWS=2"},
    {5, 9, "qvConvReluDw5x5S2Kernel", "convolution.cl", "-DDEPTHWISE -DKH=5 -DKW=5 -DSTRIDE=2 -DROWS=2"},
    {5, 10, "qvConvReluDw7x7S1Kernel", "convolution.cl", "-DDEPTHWISE -DKH=7 -DKW=7 -DROWS=2"},
    {5, 11, "qvConvReluDw7x7S2Kernel", "convolution.cl", "-DDEPTHWISE -DKH=7 -DKW=7 -DSTRIDE=2 -DROWS=2"},
    {20, 0, "qvConvReluDw3x3D2Kernel", "convolution.cl", "-DDEPTHWISE -DKH=3 -DKW=3 -DDILATION=2 -DROWS=2"},
    {20, 1, "qvConvReluDw3x3D4Kernel", "convolution.cl", "-DDEPTHWISE -DKH=3 -DKW=3 -DDILATION=4 -DROWS=2 -DROW_GAP=4"},

    // Deconvolution.
    {9, 0, "qvDeconv2x2S2Kernel", "deconvolution.cl", "-DK=2 -DSTRIDE=2 -DTEXELS=2 -DROWS=2 -DCHANNELS=2"},
    {9, 6, "qvDeconv3x3S2Kernel", "deconvolution.cl", "-DK=3 -DSTRIDE=2 -DTEXELS=2 -DROWS=4"},
    {9, 10, "qvDeconv3x3S3Kernel", "deconvolution.cl", "-DK=3 -DSTRIDE=3 -DTEXELS=3 -DROWS=3"},
    {9, 4, "qvDeconv4x4S1Kernel", "deconvolution.cl", "-DK=4 -DSTRIDE=1 -DROWS=2 -DCHANNELS=2"},
    {9, 2, "qvDeconv4x4S2Kernel", "deconvolution.cl", "-DK=4 -DSTRIDE=2 -DTEXELS=2 -DROWS=2"},
    {9, 3, "qvDeconv4x4S4Kernel", "deconvolution.cl", "-DK=4 -DSTRIDE=4 -DTEXELS=4 -DROWS=2 -DCHANNELS=2"},
    {9, 5, "qvDeconv8x8S4Kernel", "deconvolution.cl", "-DK=8 -DSTRIDE=4 -DTEXELS=4"},
    {9, 8, "qvDeconv8x8S8Kernel", "deconvolution.cl", "-DK=8 -DSTRIDE=8 -DTEXELS=8 -DCHANNELS=2"},
    {9, 7, "qvDeconv16x16S8Kernel", "deconvolution.cl", "-DK=16 -DSTRIDE=8 -DTEXELS=8"},
    {9, 9, "qvDeconv18x18S18Kernel", "deconvolution.cl", "-DK=18 -DSTRIDE=18 -DTEXELS=5 -DROWS=2"},
    {10, 3, "qvDeconvDw2x2S2Kernel", "deconvolution.cl", "-DK=2 -DSTRIDE=2 -DTEXELS=2 -DROWS=2 -DCHANNELS=2"},
    {10, 5, "qvDeconvDw3x3S2Kernel", "deconvolution.cl", "-DK=3 -DSTRIDE=2 -DROWS=4"},
    {10, 6, "qvDeconvDw4x4S1Kernel", "deconvolution.cl", "-DK=4 -DSTRIDE=1 -DROWS=4"},
    {12, 1, "qvDeconvDw4x4S2Kernel", "deconvolution.cl", "-DK=4 -DSTRIDE=2 -DTEXELS=2 -DROWS=2 -DCHANNELS=2"},
    {10, 7, "qvDeconvDw4x4S4Kernel", "deconvolution.cl", "-DK=4 -DSTRIDE=4 -DTEXELS=4 -DROWS=4"},
    {12, 2, "qvDeconvDw8x8S4Kernel", "deconvolution.cl", "-DK=8 -DSTRIDE=4 -DTEXELS=4"},
    {10, 8, "qvDeconvDw8x8S8Kernel", "deconvolution.cl", "-DK=8 -DSTRIDE=8 -DTEXELS=8 -DROWS=8"},
    {12, 3, "qvDeconvDw16x16S8Kernel", "deconvolution.cl", "-DK=16 -DSTRIDE=8 -DTEXELS=8"},
    {12, 4, "qvDeconvPair4x4S2Kernel", "deconvolution.cl", "-DK=4 -DSTRIDE=2 -DTEXELS=2 -DROWS=2"},
    {18, 0, "qvDeconvRelu2x2S2Kernel", "deconvolution.cl", "-DK=2 -DSTRIDE=2 -DTEXELS=2 -DROWS=2 -DCHANNELS=2"},
    {18, 1, "qvDeconvRelu3x3S2Kernel", "deconvolution.cl", "-DK=3 -DSTRIDE=2 -DTEXELS=2 -DROWS=4 -DCHANNELS_FIRST"},

    // Borders.
    {0, 1, "qvPadConstKernel", "border.cl", ""},
    {0, 2, "qvPadEdgeKernel", "border.cl", "-DEDGE", QVRT_CL_MASKS_ERROR},
    {0, 3, "qvPadBufferKernel", "border.cl", "-DCHANNELS=4"},
    {0, 6, "qvCropKernel", "border.cl", ""},

    // Value by value.
    {0, 0, "qvBNImageKernel", "affine.cl", "-DROWS=2 -DCHANNELS=2"},
    {0, 5, "qvBNVectorKernel", "affine.cl", "-DVECTOR"},
    {12, 0, "qvScaleImageKernel", "affine.cl", "-DROWS=2 -DCHANNELS=2"},
    {7, 2, "qvScaleVectorKernel", "affine.cl", "-DVECTOR"},
    {7, 0, "qvReluImageKernel", "relu.cl", "-DROWS=2 -DCHANNELS=2"},
    {7, 1, "qvReluVectorKernel", "relu.cl", "-DVECTOR"},
    {14, 1, "qvSigmoidImageKernel", "unary.cl", "-DFUNCTION=sigmoid"},
    {14, 0, "qvSigmoidVectorKernel", "unary.cl", "-DFUNCTION=sigmoid"},
    {0, 9, "qvDropOutKernel", "unary.cl", "-DFUNCTION=scaled"},
    {34, 0, "qvChannelOpKernel", "unary.cl", "-DFUNCTION=unchanged -DROWS=2 -DCHANNELS=2"},

    // Eltwise.
    {3, 2, "qvEltAddKernel", "binary.cl", "-DFUNCTION=sum -DROWS=2 -DCHANNELS=2"},
    {3, 4, "qvEltAddVectorKernel", "binary.cl", "-DFUNCTION=sum"},
    {3, 3, "qvEltWeightedAddKernel", "binary.cl", "-DFUNCTION=weightedSum -DROWS=2 -DCHANNELS=2"},
    {35, 0, "qvEltSubKernel", "binary.cl", "-DFUNCTION=difference -DROWS=2 -DCHANNELS=2"},
    {3, 0, "qvEltMaxKernel", "binary.cl", "-DFUNCTION=maximum -DROWS=2 -DCHANNELS=2"},
    {3, 1, "qvEltMulKernel", "binary.cl", "-DFUNCTION=product -DROWS=2 -DCHANNELS=2"},
    {34, 2, "qvEltMulChannelKernel", "binary.cl", "-DFUNCTION=product"},
    {34, 3, "qvEltMulGroupKernel", "group_product.cl", ""},
    {3, 10, "qvEltClipKernel", "unary.cl", "-DFUNCTION=clipped -DROWS=2 -DCHANNELS=2"},
    {3, 9, "qvEltWeightKernel", "max_of_lines.cl", ""},
    {3, 8, "qvEltAddReluSlopeKernel", "add_relu.cl", "-DSLOPES -DROWS=2 -DCHANNELS=2", QVRT_CL_MASKS_ERROR},
    {3, 11, "qvEltAddReluClampKernel", "add_relu.cl", "", QVRT_CL_MASKS_ERROR},

    // Softmax.
    {8, 0, "qvSoftmaxVectorKernel", "softmax.cl", "-DALONG_WIDTH"},
    {8, 1, "qvSoftmax2DHeightKernel", "softmax.cl", ""},
    {8, 2, "qvSoftmax2DWidthKernel", "softmax.cl", "-DALONG_WIDTH"},
    {8, 3, "qvSoftmaxChannelKernel", "softmax.cl", ""},
    {8, 4, "qvSoftmaxHeightKernel", "softmax.cl", ""},
    {8, 5, "qvSoftmaxWidthKernel", "softmax.cl", "-DALONG_WIDTH"},

    // Pooling.
    {17, 3, "qvMaxPool2x2S1Kernel", "pooling.cl", "-DKH=2 -DKW=2 -DSTRIDE=1"},
    {6, 0, "qvMaxPool2x2S2Kernel", "pooling.cl", "-DKH=2 -DKW=2 -DSTRIDE=2"},
    {6, 2, "qvMaxPool3x3S1Kernel", "pooling.cl", "-DKH=3 -DKW=3 -DSTRIDE=1 -DROWS=2"},
    {6, 4, "qvMaxPool3x3S2Kernel", "pooling.cl", "-DKH=3 -DKW=3 -DSTRIDE=2", QVRT_CL_MASKS_ERROR},
    {6, 6, "qvMaxPool5x5S1Kernel", "pooling.cl", "-DKH=5 -DKW=5 -DSTRIDE=1 -DROWS=2"},
    {6, 1, "qvAvePool2x2S2Kernel", "pooling.cl", "-DAVERAGE -DKH=2 -DKW=2 -DSTRIDE=2"},
    {6, 3, "qvAvePool3x3S1Kernel", "pooling.cl", "-DAVERAGE -DKH=3 -DKW=3 -DSTRIDE=1 -DROWS=2"},
    {6, 5, "qvAvePool3x3S2Kernel", "pooling.cl", "-DAVERAGE -DKH=3 -DKW=3 -DSTRIDE=2"},
    {6, 8, "qvAvePool4x4S1Kernel", "pooling.cl", "-DAVERAGE -DKH=4 -DKW=4 -DSTRIDE=1 -DROWS=2"},
    {6, 7, "qvAvePool5x4S4Kernel", "pooling.cl", "-DAVERAGE -DKH=5 -DKW=4 -DSTRIDE=4"},
    {6, 11, "qvAvePool7x7S1Kernel", "pooling.cl", "-DAVERAGE -DKH=7 -DKW=7 -DSTRIDE=1 -DROWS=2"},
    {4, 10, "qvGlobalMaxPoolKernel", "global_pooling.cl", ""},
    {4, 11, "qvGlobalAvePoolKernel", "global_pooling.cl", "-DAVERAGE"},
    {6, 9, "qvGlobalMaxPoolVectorKernel", "global_pooling.cl", "-DVECTOR"},
    {6, 10, "qvGlobalAvePoolVectorKernel", "global_pooling.cl", "-DAVERAGE -DVECTOR"},
    {25, 0, "qvUnpool2x2Kernel", "unpooling.cl", "-DROWS=2", QVRT_CL_MASKS_ERROR},

    // Fully connected.
    {4, 1, "qvFCVectorKernel", "dot_product.cl", "", QVRT_CL_MASKS_ERROR},
    {4, 0, "qvFCImageToVectorKernel", "dot_product.cl", ""},
    {4, 6, "qvFC1x1ToVectorKernel", "dot_product.cl", ""},
    {4, 2, "qvFCReduceKernel", "dot_product.cl", "-DSHARED", QVRT_CL_FIXED_LOCAL},
    {4, 3, "qvFCImageKernel", "convolution_1x1.cl", "-DSTRIDE=1"},

    // Joining and cutting.
    {11, 0, "qvConcatVectorKernel", "concat.cl", ""},
    {11, 1, "qvConcat2DHeightKernel", "concat.cl", ""},
    {11, 2, "qvConcat2DWidthKernel", "concat.cl", ""},
    {11, 3, "qvConcatChannelKernel", "concat.cl", ""},
    {11, 4, "qvConcatHeightKernel", "concat.cl", ""},
    {11, 5, "qvConcatWidthKernel", "concat.cl", ""},
    {29, 0, "qvChannelConcatKernel", "concat.cl", ""},
    {11, 6, "qvSliceVectorKernel", "slice.cl", ""},
    {11, 7, "qvSlice2DHeightKernel", "slice.cl", ""},
    {11, 8, "qvSlice2DWidthKernel", "slice.cl", ""},
    {11, 9, "qvSliceChannelKernel", "slice.cl", "-DROWS=2"},
    {11, 10, "qvSliceHeightKernel", "slice.cl", "-DCHANNELS=2"},
    {11, 11, "qvSliceWidthKernel", "slice.cl", ""},

    // Moving values.
    {21, 0, "qvReshapeKernel", "rearrange.cl", "-DSOURCE=dense"},
    {21, 1, "qvReshapeToVectorKernel", "rearrange.cl", "-DSOURCE=dense"},
    {21, 2, "qvReshapeFromVectorKernel", "rearrange.cl", "-DSOURCE=dense"},
    {19, 0, "qvFlattenToVectorKernel", "rearrange.cl", "-DSOURCE=dense"},
    {19, 1, "qvFlattenImageKernel", "rearrange.cl", "-DSOURCE=dense"},
    {26, 0, "qvPermuteKernel", "rearrange.cl", "-DSOURCE=channelsLast -DROWS=2"},
    {0, 7, "qvRepackKernel", "rearrange.cl", "-DSOURCE=repacked"},
    {30, 2, "qvTransposeKernel", "rearrange.cl", "-DSOURCE=transposed"},
    {30, 3, "qvTranspose4Kernel", "rearrange.cl", "-DSOURCE=transposed"},
    {20, 2, "qvTransposeHWKernel", "rearrange.cl", "-DSOURCE=transposed"},
    {33, 1, "qvSpaceToDepthKernel", "rearrange.cl", "-DSOURCE=spaceToDepth -DCHANNELS=4", QVRT_CL_MASKS_ERROR},
    {33, 0, "qvDepthToSpaceKernel", "rearrange.cl", "-DSOURCE=depthToSpace -DTEXELS=2 -DROWS=2", QVRT_CL_MASKS_ERROR},
    {14, 7, "qvShuffleChannelKernel", "channel_transpose.cl", "-DROWS=2", QVRT_CL_UNCACHED},
    {30, 0, "qvChannelTransposeKernel", "channel_transpose.cl", ""},
    {30, 1, "qvConcatTransposeKernel", "channel_transpose.cl", ""},

    // Resampling.
    {0, 8, "qvUpSample2xKernel", "upsample.cl", ""},
    {17, 0, "qvResizeDown2Kernel", "resize.cl", ""},
    {17, 1, "qvResizeDown4Kernel", "resize.cl", ""},
    {17, 2, "qvResizeBilinearKernel", "resize.cl", "-DROWS=2"},
    {17, 4, "qvResizeAlignImageKernel", "resize.cl", "-DROWS=2"},
    {17, 5, "qvResizeAlignBufferKernel", "resize.cl", "-DROWS=2"},

    // Normalisation.
    {14, 2, "qvLrnSquareKernel", "unary.cl", "-DFUNCTION=squared -DTEXELS=2 -DROWS=2"},
    {14, 3, "qvLrnAcrossKernel", "lrn.cl", "-DROWS=2"},
    {14, 4, "qvLrnWithin3Kernel", "lrn.cl", "-DWITHIN -DROWS=4"},
    {14, 5, "qvLrnWithin5Kernel", "lrn.cl", "-DWITHIN -DROWS=4"},
    {14, 6, "qvLrnWithin7Kernel", "lrn.cl", "-DWITHIN -DROWS=4"},
    {32, 0, "qvInstNormMeanKernel", "normalisation.cl", "-DMEAN", QVRT_CL_UNCACHED | QVRT_CL_FIXED_LOCAL},
    {32, 1, "qvInstNormDiffKernel", "normalisation.cl", "-DCENTRE", QVRT_CL_UNCACHED},
    {32, 2, "qvInstNormDivisorKernel", "normalisation.cl", "-DDIVISOR", QVRT_CL_UNCACHED | QVRT_CL_FIXED_LOCAL},
    {32, 3, "qvInstNormApplyKernel", "normalisation.cl", "-DAPPLY", QVRT_CL_UNCACHED},
    {32, 4, "qvGroupMeanKernel", "normalisation.cl", "-DMEAN", QVRT_CL_UNCACHED | QVRT_CL_FIXED_LOCAL},
    {32, 5, "qvGroupCentreKernel", "normalisation.cl", "-DCENTRE", QVRT_CL_UNCACHED},
    {32, 6, "qvGroupDivisorKernel", "normalisation.cl", "-DDIVISOR", QVRT_CL_UNCACHED | QVRT_CL_FIXED_LOCAL},
    {32, 7, "qvGroupNormOutKernel", "normalisation.cl", "-DAPPLY", QVRT_CL_UNCACHED},

    // Detection.
    {23, 0, "qvPriorBoxKernel", "prior_box.cl", "", QVRT_CL_FIXED_LOCAL},
};
// clang-format on

/// A program of the table, written as its name. A name that is not in the table does not compile.
class QvrtClSlot {
 public:
  consteval QvrtClSlot(const char* name) {
    for (const QvrtClProgram& entry : kQvrtClProgramTable) {
      if (entry.name != name) continue;
      program_ = &entry;
      return;
    }
    std::abort();
  }

  constexpr const QvrtClProgram& program() const { return *program_; }

 private:
  const QvrtClProgram* program_ = nullptr;
};

}  // namespace zeph
