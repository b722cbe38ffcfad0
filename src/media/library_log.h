#pragma once

// What FFmpeg and the libraries it drives (x264's statistics, the AAC
// encoder's notes, the decoders' complaints about damaged packets) print is
// meant for their own developers, in English: it goes to the log at debug
// level only, under the category "ruvo.ffmpeg", which is off unless
// QT_LOGGING_RULES turns it on ("ruvo.ffmpeg.debug=true"). The failures
// that matter reach the user through the error codes the readers and
// encoders turn into their own sentences.
//
// FFmpeg's log is one for the whole process: call this once, from the
// program's entry, before any media work starts.

namespace ruvo {

void routeLibraryLogToDebug();

} // namespace ruvo
