/*
 * Holds the net that an engine gets when the caller brings none: a text for the section reader and
 * the weights that go with it. The two must change together, since loading fails unless the
 * convolutions use up exactly the given values.
 */
#include "data/hand/models.h"
#include "detect/hand/hand_net.h"

namespace zeph {

std::string_view HandNet_BuiltInDescription() {
  // Each '@' ends a line and blanks are dropped, so the anchors are one line although they span
  // two literals. Four poolings halve 208 to 13 cells a side. The last convolution's 54 filters
  // are 9 anchors times 6 values: 4 coordinates, the objectness and 1 class. A change to `num` or
  // `classes` therefore needs another filter count.
  return "[net] @ width=208 @ height=208 @ channels=3 @"
         "[convolutional] @ filters=8  @ size=3 @ stride=1 @ pad=1 @ activation=leaky @ batch_normalize=1 @"
         "[maxpool] @ size=2 @ stride=2 @"
         "[convolutional] @ filters=16 @ size=3 @ stride=1 @ pad=1 @ activation=leaky @ batch_normalize=1 @"
         "[maxpool] @ size=2 @ stride=2 @"
         "[convolutional] @ filters=24 @ size=3 @ stride=1 @ pad=1 @ activation=leaky @ batch_normalize=1 @"
         "[maxpool] @ size=2 @ stride=2 @"
         "[convolutional] @ filters=32 @ size=3 @ stride=1 @ pad=1 @ activation=leaky @ batch_normalize=1 @"
         "[convolutional] @ filters=64 @ size=3 @ stride=1 @ pad=1 @ activation=leaky @ batch_normalize=1 @"
         "[convolutional] @ filters=32 @ size=1 @ stride=1 @ pad=1 @ activation=leaky @ batch_normalize=1 @"
         "[convolutional] @ filters=64 @ size=3 @ stride=1 @ pad=1 @ activation=leaky @ batch_normalize=1 @"
         "[maxpool] @ size=2 @ stride=2 @"
         "[convolutional] @ filters=96 @ size=3 @ stride=1 @ pad=1 @ activation=leaky @ batch_normalize=1 @"
         "[convolutional] @ filters=48 @ size=1 @ stride=1 @ pad=1 @ activation=leaky @ batch_normalize=1 @"
         "[convolutional] @ filters=96 @ size=3 @ stride=1 @ pad=1 @ activation=leaky @ batch_normalize=1 @"
         "[convolutional] @ filters=54 @ size=1 @ stride=1 @ pad=1 @ activation=linear @"
         "[region] @ classes=1 @ coords=4 @ num=9 @ softmax=1 @ rescore=1 @"
         "anchors=0.118,0.144, 0.142,0.198, 0.161,0.269, 0.208,0.240, 0.212,0.343, 0.303,0.438, 0.353,0.210,"
         "        0.399,0.618, 0.491,0.340";
}

std::span<const float> HandNet_BuiltInWeights() { return kHandDetectorWeights; }

}  // namespace zeph
