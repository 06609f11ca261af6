#pragma once

#include <QString>

namespace import {

// Reduces the HTML of a flash card's field to the text it shows: line
// breaks for <br> and block ends, no tags, no pictures, no sound references
// ("[sound:x.mp3]"), character references decoded, runs of white space
// folded as a browser folds them.
QString htmlToText(const QString &html);

} // namespace import
