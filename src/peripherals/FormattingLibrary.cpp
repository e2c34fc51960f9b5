// fmt's compiled part, built once into the program here. Every other file includes only fmt's
// headers, so no unit compiles fmt's implementation again (in header-only mode each unit that
// formats anything compiled it, some five processor-seconds per unit in the test build), and the
// program still maps no shared fmt library. These are the templates fmt's headers declare and
// leave to its compiled part.
#include <fmt/format-inl.h>

#include <locale>

FMT_BEGIN_NAMESPACE
namespace detail {
template FMT_API auto dragonbox::to_decimal(float x) noexcept -> dragonbox::decimal_fp<float>;
template FMT_API auto dragonbox::to_decimal(double x) noexcept -> dragonbox::decimal_fp<double>;
template FMT_API locale_ref::locale_ref(const std::locale& loc);
template FMT_API auto locale_ref::get<std::locale>() const -> std::locale;
template FMT_API auto thousands_sep_impl(locale_ref) -> thousands_sep_result<char>;
template FMT_API auto decimal_point_impl(locale_ref) -> char;
template FMT_API auto thousands_sep_impl(locale_ref) -> thousands_sep_result<wchar_t>;
template FMT_API auto decimal_point_impl(locale_ref) -> wchar_t;
#if FMT_VERSION >= 100000
// fmt 10 leaves the formatting into a buffer of char to its compiled part as well (fmt 9 compiles
// it in every unit that formats): without it here no program that formats links.
template FMT_API void vformat_to(buffer<char>&, string_view, typename vformat_args<>::type,
                                 locale_ref);
#endif
}  // namespace detail
FMT_END_NAMESPACE
