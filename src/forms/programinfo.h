#pragma once

// The program's own texts and addresses, shared by its windows.
namespace programinfo {

inline constexpr char Title[] = "Parlenta 1.0 Demo";
inline constexpr char MakerAddress[] = "https://www.parlenta.example/";
inline constexpr char FeedbackAddress[] = "feedback@parlenta.example";
// "Internet - " followed by the maker's web address.
inline constexpr char WindowCaption[] = "Internet - https://www.parlenta.example/";

} // namespace programinfo
