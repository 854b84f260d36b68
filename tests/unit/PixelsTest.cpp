/*
 * Checks that ofPixels allocates zeroed storage sized by the image type's channel count, ends up
 * empty after a zero size, an unknown type or clear(), copies data it is given, and that
 * ofGetGlInternalFormat picks the GL format from the channel count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ofGLUtils.h"
#include "ofPixels.h"

TEST(Pixels, AllocateGivesTheChannelsOfEachTypeCleared) {
  struct Case {
    ofImageType type;
    int channels;
  };
  for (Case c : {Case{OF_IMAGE_GRAYSCALE, 1}, Case{OF_IMAGE_COLOR, 3}, Case{OF_IMAGE_COLOR_ALPHA, 4}}) {
    ofPixels pixels;
    pixels.allocate(5, 3, c.type);
    ASSERT_TRUE(pixels.isAllocated());
    EXPECT_EQ(pixels.getWidth(), 5);
    EXPECT_EQ(pixels.getHeight(), 3);
    EXPECT_EQ(pixels.getNumChannels(), c.channels);
    EXPECT_EQ(pixels.getImageType(), c.type);
    // Reads exactly width times height times channels bytes, for example 5 * 3 * 3 = 45 for
    // colour, so a short or uncleared buffer fails here.
    std::vector<unsigned char> bytes(pixels.getPixels(), pixels.getPixels() + 5 * 3 * c.channels);
    EXPECT_EQ(bytes, std::vector<unsigned char>(bytes.size(), 0));
  }
}

TEST(Pixels, NoSizeOrNoTypeLeavesThemEmpty) {
  ofPixels pixels;
  EXPECT_FALSE(pixels.isAllocated());
  EXPECT_EQ(pixels.getPixels(), nullptr);

  pixels.allocate(4, 4, OF_IMAGE_COLOR);
  // A zero width after a good allocation must release the old buffer, not keep it.
  pixels.allocate(0, 4, OF_IMAGE_COLOR);
  EXPECT_FALSE(pixels.isAllocated());
  EXPECT_EQ(pixels.getWidth(), 0);
  EXPECT_EQ(pixels.getPixels(), nullptr);

  testing::internal::CaptureStderr();
  // An unknown type is expected to log one error line and leave nothing allocated.
  pixels.allocate(4, 4, OF_IMAGE_UNDEFINED);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ofPixels:error] allocate(): unknown image type 3\n");
  EXPECT_FALSE(pixels.isAllocated());

  pixels.allocate(2, 2, OF_IMAGE_COLOR_ALPHA);
  pixels.clear();
  EXPECT_FALSE(pixels.isAllocated());
  EXPECT_EQ(pixels.getNumChannels(), 0);
}

TEST(Pixels, SetFromPixelsCopiesTheData) {
  unsigned char source[2 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ofPixels pixels;
  pixels.setFromPixels(source, 2, 2, OF_IMAGE_COLOR);
  // Changing the source after the call shows that the pixels were copied, not referenced.
  source[0] = 99;
  ASSERT_TRUE(pixels.isAllocated());
  EXPECT_EQ(pixels.getPixels()[0], 1);
  EXPECT_EQ(pixels.getPixels()[11], 12);

  // Copy construction must be deep: writing to the copy leaves the original at 1.
  ofPixels copy = pixels;
  copy.getPixels()[0] = 50;
  EXPECT_EQ(pixels.getPixels()[0], 1);
}

TEST(GlInternalFormat, FollowsTheChannelCount) {
  struct Case {
    ofImageType type;
    int format;
  };
  for (Case c : {Case{OF_IMAGE_GRAYSCALE, GL_LUMINANCE}, Case{OF_IMAGE_COLOR, GL_RGB},
                 Case{OF_IMAGE_COLOR_ALPHA, GL_RGBA}}) {
    ofPixels pixels;
    pixels.allocate(1, 1, c.type);
    EXPECT_EQ(ofGetGlInternalFormat(pixels), c.format) << c.type;
  }
  // A default ofPixels has no channels and is expected to fall back to GL_LUMINANCE.
  EXPECT_EQ(ofGetGlInternalFormat(ofPixels()), GL_LUMINANCE);
}
