#pragma once
#include <atomic>
#include <vector>

#include "ImageSet.h"
#include "ofMain.h"
#include "ofxVersionChecker.h"
#include "ofxSkyBox.h"
#include "vxCubeBox.h"
#include "vxPerticleSystem.h"
#include "vxSpriteBatch.h"

// Where the window goes on a screen of sw × sh: 0.65 of the screen, centred.
struct WindowPlace {
  int x, y, w, h;
};
WindowPlace windowPlaceForScreen(int sw, int sh);

// Where the line through P0 and P1 meets the plane of the triangle V0 V1 V2, written to I:
// -1 degenerate triangle, 0 no hit (parallel, or outside the triangle), 1 inside or on
// an edge, 2 the line lies in the plane.
int intersect3D_RayTriangle(ofVec3f P0, ofVec3f P1, ofVec3f V0, ofVec3f V1, ofVec3f V2, ofVec3f* I);

// The point lies in the plate's rigid rectangle, by the non-zero winding rule.
bool plateContains(const vxDrag2DPlate& plate, ofVec2f p);

// The lower-cased extension of a path, blanks and NULs after its first character removed.
std::string GetExtension(std::string path);

// Loads a picture file (relative to the data root) into the texture; keeps no pixels.
void loadByImage(ofTexture& texture, std::string path);
// The image's pixels into a rectangle texture of its own size and channels.
void uploadImage(ofTexture& texture, ofImage& image);
// A colour buffer of w × h with alpha, without depth or stencil.
ofFbo::Settings rgbaBuffer(int w, int h, int samples);
// The four corners of a plate's rigid rectangle, in order around it.
void plateCorners(const vxDrag2DPlate& plate, ofVec2f corners[4]);

// The overlay's size: the window's, but never less than 853 × 480.
int overlayWidth(int windowWidth);
int overlayHeight(int windowHeight);
// The dissolve's fade b: falls from 1 to 0 in view state 3, rises from 0 to 1 in view
// state 0, and is 0 in the other states.
float viewFade(int viewState, float viewStateEnd, float now);
// The size at which a picture of iw × ih is drawn in a space of aw × ah: it keeps its
// aspect and is never enlarged. An empty picture is drawn at 0 × 0.
ofVec2f fitPicture(float iw, float ih, float aw, float ah);
// The point lies inside the box; a point on its border is outside.
bool insideOpenBox(double x, double y, double left, double top, double w, double h);
// The sky box entry an index stands for among count entries: past the last is the first,
// before the first is the last.
int wrapSkyboxIndex(int index, int count);
// One random entry among count; 0, without a draw, when there is none.
int pickSkyboxIndex(int count);
// Half the side of a slit row's fire sprite: draws r and, when r is 9, a second number.
// The row shows a sprite only when the result is above 5.
int fireSize(int rowHits);
// Each crossed row may start a smoke particle, at (0, row, 0), with the chance 1 / (n + 1)
// while n particles live.
void emitSmoke(vxPerticleSystem& smoke, const unsigned char* rowHits);

// The stage: owns everything the program uses for the whole run. Created zero-filled,
// so every plain member starts at zero, false or null. Its definitions are spread over
// source files named for their concerns: testApp.cpp (set-up and the frame's steps),
// testAppRecording.cpp, testAppInput.cpp, testAppPicking.cpp, testAppOverlay.cpp,
// testAppRibbon.cpp, testAppSaving.cpp and testAppScene.cpp.
class testApp : public ofBaseApp {
public:
  void setup() override;
  // Runs updateSteps in order.
  void update() override;
  // Runs drawSteps in order.
  void draw() override;
  // Stops the audio input before the stage is destroyed.
  void exit() override;

  void windowResized(int w, int h) override;
  void keyPressed(int key) override;
  void keyReleased(int key) override;
  void mouseMoved(int x, int y) override;
  void mouseDragged(int x, int y, int button) override;
  void mousePressed(int x, int y, int button) override;
  void mouseReleased(int x, int y, int button) override;
  void dragEvent(ofDragInfo dragInfo) override;
  void gotMessage(ofMessage msg) override;

  // One step of a frame: what it does, and the member that does it. update and draw run
  // these lists; the frame benchmark runs the same lists and times each step.
  struct FrameStep {
    const char* name;
    void (testApp::*run)();
  };
  static const std::vector<FrameStep> updateSteps;
  static const std::vector<FrameStep> drawSteps;

  // The update's steps, in their order.
  // Outside view state 1 the scene turns by itself, speeding up to 0.17 degree per frame;
  // in view state 1 the turning comes to rest.
  void autoRotate();
  // Fly-ins, then every plate's glide and bend.
  void movePlates();
  // Latest onset into the history; the history laid along the ribbon as depth.
  void updateRibbonWave();
  // The newest camera frame into the camera's texture.
  void updateCamera();
  // The GL state of the off-screen passes, then every plate into the canvas.
  void renderCanvas();
  // The canvas's slit column becomes the recording's newest column: the head moves on by
  // one ring column, and only the newest columns are drawn.
  void recordSlitColumn();
  // The outlines of hovered plates onto the canvas, after the slit column was taken.
  void drawHoverOutlines();
  // Refills slitHits: per slit row, the plates that cross the slit there.
  void countSlitHits();
  // Plates neither held nor flying that have left the canvas.
  void removeDepartedPlates();
  // The fire sound plays while any slit row is crossed.
  void updateFireSound();

  // The draw's steps, in their order.
  // The perspective: the plane z = 0 maps one unit to one window pixel, y down.
  void setupPerspective();
  // The scene's fit into the window and its turn, each a pushed matrix; the light.
  void beginScene();
  void drawSkyBox();
  // The canvas quad at the slit and the ribbon flowing out of it.
  void drawCanvasAndRibbon();
  // Leaves the slab's translation pushed for the fire and smoke.
  void drawGlassSlab();
  void drawFireAndSmoke();
  // Pops the matrices the scene pushed; the overlay then draws in window pixels.
  void endScene();
  // The buttons, the info view and the dissolve between them, in window pixels.
  void drawTools();

  // A corner of the plate's rigid rectangle lies strictly inside the canvas.
  bool isInbox(ImageSet& imageSet);
  // Makes sky box entry index, wrapped into range, the current one.
  void loadSkyBox(int index);
  // The point of the turned scene plane under a window position, laid back into the
  // unturned plane, in window pixels.
  ofVec2f CALC_CROSS_POINT3D(float x, float y);
  // A picked window point into canvas coordinates, before any clamping.
  ofVec2f canvasFromCrossPoint(ofVec2f cross);
  // The canvas position under a window position, clamped to the canvas plus margin.
  ofVec2f convertInserterPos(float x, float y, float margin);
  // A plate as the canvas shows it, without its outline.
  void drawPlate(ImageSet& entry);
  // The same with only some of its triangles (indices into its vertices).
  void drawPlate(ImageSet& entry, const std::vector<unsigned>& triangles);
  void addCameraPlate();
  // A random start turn of a new plate: within ten degrees either way, in steps of 0.001.
  float startAngle();
  // Asks for a path, then saves the long picture there; tells the user when nothing was
  // written.
  void saveImage();
  // The recording and the canvas, without hover outlines, side by side into pixels
  // (2880 x 1080).
  void composeLongPicture(ofPixels& pixels);
  // The pixels into the file at path, in the format the path names; why nothing was
  // written, or empty when the file was. The pixels are released.
  std::string writeLongPicture(ofPixels& pixels, const std::string& path);

  // drawTools for a window of the given size, at the time now in seconds.
  void drawToolsAt(int windowWidth, int windowHeight, float now);
  // The info view's close button, title and instructions, for an overlay of the given size;
  // the caller draws the sheet under them.
  void drawInfoView(float width, float height);
  // The ends of the fades: once now is past viewStateEnd, view state 3 gives way to 1 and
  // view state 0 to 2.
  void stepViewState(float now);
  // In view state 2 the info view starts fading out; with click the click sound plays.
  void closeInfoView(bool click);
  // The button steps of the mouse handlers: hover, press, and the actions of a release in
  // view state 1.
  void hoverButtons(int x, int y);
  void pressButtons();
  void releaseButtons();
  // Audio thread: the level of one buffer and its onset over the slow level.
  void audioIn(float* input, int bufferSize, int nChannels) override;
  // The ribbon's mesh: x, texture coordinates and fade are fixed here, z stays 0.
  void setupRibbonMesh();
  // The sample buffers and the history, then the audio input stream.
  void setupAudioInput();
  // The recorded picture as the ribbon, in the canvas quad's matrix (origin at the slit).
  void drawRibbon();
  // The rollover and dissolve programs; one that fails is logged and never used.
  void setupOverlayPrograms();
  // The glass slab's program, then the sky box's.
  void setupScenePrograms();

  ofFbo canvasFbo;
  // The recording, a ring of sceneWidth columns, and its twin. The ring column of the newest
  // column is slitHead; the one after it holds the oldest. slitFbo is twice as wide and holds
  // every ring column r at r and at r + sceneWidth, so that the picture, oldest column first,
  // lies at slitHead + 1 to slitHead + sceneWidth; slitBackFbo holds each once, at r.
  ofFbo slitFbo;
  ofFbo slitBackFbo;
  int slitHead;
  // The recording in picture order, oldest column first (sceneWidth x sceneHeight).
  void readRecording(ofPixels& pixels);
  float viewScale;
  std::vector<ImageSet> plates;
  ofVec2f canvasMouse;
  float rotateLastX;
  ofTexture fireTexture;
  float sceneAngle;
  unsigned char* slitHits;
  ofxSkyBox skyBox;
  ofShader envMapShader;
  ofLight sceneLight;
  ofVideoGrabber cameraGrabber;
  vxCubeBox glassSlab;
  int slitWidth;
  vxPerticleSystem smokeSystem;
  float* ribbonVerts;
  float* ribbonTexCoords;
  float* ribbonColors;
  int ribbonSegments;
  ofSoundStream soundStream;
  float* levelHistory;
  float* leftIn;
  float* rightIn;
  int levelHistoryPos;
  // Written by the audio thread, read once per frame; only the latest value counts.
  std::atomic<float> onsetLevel;
  float fov;
  ofVec3f crossPoint;
  bool hasCamera;
  float sceneWidth;
  float sceneHeight;
  float canvasWidth;
  float slabY;
  float rowScale;
  ofTexture closeButton;
  ofTexture saveButton;
  ofTexture videoButton;
  ofTexture questionButton;
  ofTexture instructionsImage;
  ofTexture questionTitle;
  ofTexture instructionsTitle;
  ofTexture cameraFallback;
  int viewState;
  ofShader rolloverShader;
  ofShader transitionShader;
  int saveButtonState;
  int videoButtonState;
  int infoButtonState;
  ofFbo transitionFbo;
  float viewStateEnd;
  bool rotatingScene;
  float autoRotateSpeed;
  bool smokeEnabled;
  ofSoundPlayer fireSound;
  ofSoundPlayer clickSound;
  ofSoundPlayer overButtonSound;
  ofSoundPlayer overImageSound;
  ofDirectory skyboxDir;
  int skyboxIndex;
  ofxVersionChecker versionChecker;

  // The plate flies from start to the canvas centre in 0.333 s of updates.
  void startFlyIn(ImageSet& entry, ofVec2f start);

  // The canvas's slit column as the plates alone drew it (1 x 1080): the recording's new
  // column, also while the canvas shows hover outlines.
  ofFbo slitColumnFbo;

private:
  // A picture filled with coloured noise where it is not transparent, fully opaque.
  void drawRollover(ofTexture& picture, float x, float y);
  // The canvas's samples still hold what rendering the plates now would draw: the same
  // plates in the same order, with the outlines of the same hovered plates over them, and
  // nothing else drawn into the canvas since.
  bool canvasUpToDate() const;

  // What the canvas was last drawn from: copies of the plates (they hold the textures, so
  // that no new texture takes one of their names meanwhile), whether the outline pass drew
  // over them, and the canvas's pass count after the stage's last pass.
  std::vector<ImageSet> canvasPlates;
  bool canvasOutlined;
  unsigned long canvasPasses;
  // This frame's canvas render was skipped, as it would have drawn the same pixels.
  bool canvasKept;
  // Fills canvasTriangles: per plate, the triangles of which some sample is not covered by
  // an opaque plate drawn after it. An opaque fragment replaces what lies beneath it
  // exactly, so drawing only these gives the same pixels.
  void sortOutHiddenTriangles();
  // Marks the canvas tiles that lie wholly inside the plate, clear of its edge.
  void coverTiles(const vxDrag2DPlate& plate);
  std::vector<std::vector<unsigned>> canvasTriangles;
  // Per tile of the canvas (8 x 8 pixels): covered by an opaque plate; scratch for an
  // edge's reach; crossings of the edge with a row of tile centres.
  std::vector<unsigned char> coveredTiles;
  std::vector<unsigned char> edgeTiles;
  std::vector<float> edgeCrossings;
  // This frame's fire sprites.
  vxSpriteBatch fireSprites;
};
