/*
 * Stores the position that subclasses such as ofLight read.
 */
#include "ofNode.h"

void ofNode::setPosition(float x, float y, float z) { position.set(x, y, z); }

void ofNode::setPosition(const ofVec3f& p) { position = p; }
