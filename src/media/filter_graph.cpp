/*
 * Builds a graph from a buffer source through the parsed chain to a buffer sink, then pushes
 * pictures through it one by one. The graph owns both end filters, so the raw pointers to them
 * last as long as m_graph, and a constructor that throws still frees them. The source is set up
 * for one format and size, which fits() compares before a picture goes to run().
 */
#include "filter_graph.h"

#include "media_error.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <fmt/format.h>

namespace ruvo {

void FilterGraph::GraphFreer::operator()(AVFilterGraph* graph) const {
    avfilter_graph_free(&graph);
}

FilterGraph::FilterGraph(const AVFrame& like, const char* chain, int threads)
    : m_graph(avfilter_graph_alloc()), m_format(like.format), m_width(like.width),
      m_height(like.height) {
    if (!m_graph) throw MediaError(ff::errorText(AVERROR(ENOMEM)));
    // Before the first filter is made, which starts the threads.
    m_graph->nb_threads = threads;
    const AVRational aspect =
        like.sample_aspect_ratio.num > 0 ? like.sample_aspect_ratio : AVRational{1, 1};
    const std::string arguments =
        fmt::format("video_size={}x{}:pix_fmt={}:time_base=1/90000:pixel_aspect={}/{}", like.width,
                    like.height, like.format, aspect.num, aspect.den);
    ff::check(avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in",
                                           arguments.c_str(), nullptr, m_graph.get()));
    ff::check(avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out",
                                           nullptr, nullptr, m_graph.get()));
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (!outputs || !inputs) {
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        throw MediaError(ff::errorText(AVERROR(ENOMEM)));
    }
    // Named from the chain's side: its input is fed by the source's open output, and its output
    // ends at the sink's open input.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = m_source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = m_sink;
    const int parsed = avfilter_graph_parse_ptr(m_graph.get(), chain, &inputs, &outputs, nullptr);
    // Freed before the result is checked, because check() throws and nothing else owns these
    // lists.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    ff::check(parsed);
    ff::check(avfilter_graph_config(m_graph.get(), nullptr));
}

FilterGraph::~FilterGraph() = default;

bool FilterGraph::fits(const AVFrame& frame) const {
    return frame.format == m_format && frame.width == m_width && frame.height == m_height;
}

ff::Frame FilterGraph::run(const AVFrame& frame) {
    ff::Frame in = ff::makeFrame();
    // The source takes over the reference it is given, so it gets a new one and the caller's frame
    // stays intact.
    ff::check(av_frame_ref(in.get(), &frame));
    ff::check(av_buffersrc_add_frame(m_source, in.get()));
    ff::Frame out = ff::makeFrame();
    // A chain that wants more input before giving a picture returns a negative code here, which
    // throws.
    ff::check(av_buffersink_get_frame(m_sink, out.get()));
    return out;
}

} // namespace ruvo
