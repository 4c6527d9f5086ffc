// libvorbisenc is loaded when the program first sets up an Ogg Vorbis encoder (compressing or
// exporting), not with the program: its mode tables are large and full of addresses the loader
// would fix up at every start. The functions below stand for the library's own, under its
// names, and call them once it is loaded; without the library every call fails with
// OV_EIMPL, so the encoder's set-up fails the way an unsupported mode does, and the reason is
// written to the error output once. A libvorbisenc function the program starts to use needs
// its line here.
#include "platform/DynamicLibrary.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <cstdio>

namespace {

struct VorbisEncFunctions {
    decltype(&vorbis_encode_init_vbr) InitVbr = nullptr;
    decltype(&vorbis_encode_setup_managed) SetupManaged = nullptr;
    decltype(&vorbis_encode_ctl) Ctl = nullptr;
    decltype(&vorbis_encode_setup_init) SetupInit = nullptr;
};

const VorbisEncFunctions &EncoderLibrary()
{
    static DynamicLibrary library;
    static const VorbisEncFunctions functions = [] {
        VorbisEncFunctions f;
        if (!library.Load("libvorbisenc.so.2")) {
            std::fprintf(stderr, "Quorvel: the Ogg Vorbis encoder library could not be loaded: %s\n",
                         library.Error().c_str());
            return f;
        }
        const bool whole = library.Take(f.InitVbr, "vorbis_encode_init_vbr") &&
                           library.Take(f.SetupManaged, "vorbis_encode_setup_managed") &&
                           library.Take(f.Ctl, "vorbis_encode_ctl") &&
                           library.Take(f.SetupInit, "vorbis_encode_setup_init");
        // A library without every function is not used at all.
        if (!whole) {
            std::fprintf(stderr, "Quorvel: the Ogg Vorbis encoder library lacks a function it needs\n");
            f = VorbisEncFunctions();
        }
        return f;
    }();
    return functions;
}

template <typename Function, typename... Args>
int ForwardToEncoder(Function VorbisEncFunctions::*function, Args... args)
{
    const Function f = EncoderLibrary().*function;
    return f ? f(args...) : OV_EIMPL;
}

} // namespace

extern "C" {

int vorbis_encode_init_vbr(vorbis_info *vi, long channels, long rate, float base_quality)
{
    return ForwardToEncoder(&VorbisEncFunctions::InitVbr, vi, channels, rate, base_quality);
}
int vorbis_encode_setup_managed(vorbis_info *vi, long channels, long rate, long max_bitrate, long nominal_bitrate,
                                long min_bitrate)
{
    return ForwardToEncoder(&VorbisEncFunctions::SetupManaged, vi, channels, rate, max_bitrate, nominal_bitrate,
                            min_bitrate);
}
int vorbis_encode_ctl(vorbis_info *vi, int number, void *arg)
{
    return ForwardToEncoder(&VorbisEncFunctions::Ctl, vi, number, arg);
}
int vorbis_encode_setup_init(vorbis_info *vi) { return ForwardToEncoder(&VorbisEncFunctions::SetupInit, vi); }

} // extern "C"
