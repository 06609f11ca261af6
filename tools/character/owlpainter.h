#pragma once

#include <QImage>

// Orla, the program's own character: a round little owl drawn with QPainter.
// A pose says where every moving part stands; one picture a pose.

constexpr int OwlWidth = 156; // room beside her for a raised wing
constexpr int OwlHeight = 136;

enum class Beak { Closed, Wide1, Wide2, Wide3, Wide4, Medium, Narrow, Smile };

struct OwlPose
{
    double scale = 1.0;       // grows from the feet, for appearing and leaving
    double squash = 0.0;      // >0 flattens, <0 stretches (a bounce)
    double lift = 0.0;        // pixels up
    double lid = 0.0;         // 0 open .. 1 shut
    double lookX = 0.0;       // -1 left .. 1 right
    double lookY = 0.0;       // -1 up .. 1 down
    double leftWing = 0.0;    // degrees raised, 0 hanging
    double rightWing = 0.0;
    double tilt = 0.0;        // degrees the whole owl leans
    bool happyEyes = false;   // eyes closed in a smile
    Beak beak = Beak::Closed;
    int sleepZ = 0;           // how many "z" float beside her
    bool sparkle = false;
};

QImage paintOwl(const OwlPose &pose);
// Where the beak lies in every unscaled, untilted pose: the mouth overlays' box.
QRect beakBox();
