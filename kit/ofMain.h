#pragma once
// Everything the program uses of the kit.
#include "ofConstants.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "ofVec2f.h"
#include "ofVec3f.h"
#include "ofMainThread.h"
#include "ofThread.h"
#include "ofURLFileLoader.h"
#include "ofLaunchBrowser.h"
#include "ofAlertSheet.h"
#include "ofxJSONElement.h"
