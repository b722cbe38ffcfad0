#pragma once

// Progress of a long job on stderr: one percentage rewritten in place on a
// terminal, plain lines ("37%") otherwise, each percentage once.

namespace ruvo::cli {

class ProgressLine {
  public:
    ProgressLine();
    // A fraction from 0 to 1.
    void report(double fraction);
    // Ends the line on a terminal.
    void finish();

  private:
    bool m_terminal = false;
    int m_shown = -1;
};

} // namespace ruvo::cli
