#pragma once

// One chain of FFmpeg filters from pictures of one format and size to what
// the chain makes of them. Not shared between threads. Internal to the media
// module.

#include "ffmpeg.h"

#include <memory>

struct AVFilterGraph;
struct AVFilterContext;

namespace ruvo {

class FilterGraph {
  public:
    // For pictures like `like` (format, size, pixel shape); `threads` for
    // the filters that work in slices. Throws MediaError.
    FilterGraph(const AVFrame& like, const char* chain, int threads);
    ~FilterGraph();
    FilterGraph(const FilterGraph&) = delete;
    FilterGraph& operator=(const FilterGraph&) = delete;

    // Whether the picture has the format and size this graph was made for.
    bool fits(const AVFrame& frame) const;
    // The one picture the chain makes of `frame`. Throws MediaError.
    ff::Frame run(const AVFrame& frame);

  private:
    struct GraphFreer {
        void operator()(AVFilterGraph* graph) const;
    };
    std::unique_ptr<AVFilterGraph, GraphFreer> m_graph;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    int m_format;
    int m_width;
    int m_height;
};

} // namespace ruvo
