// sample_mails.cpp - generated HTML mails (see sample_mails.h).
#include "html/sample_mails.h"

#include <cmath>
#include <random>

namespace vex::html::testing {
namespace {

// Sixteen words, so word() below draws an index from 0 to 15.
const char* const kWords[] = {"the",     "order",  "delivery", "garden", "meeting", "invoice", "price", "summer",
                              "account", "please", "team",     "report", "update",  "weekend", "offer", "news"};

// mail - one HTML mail of about size bytes.
std::string mail(std::mt19937& rng, size_t size) {
  std::uniform_int_distribution<int> word(0, sizeof kWords / sizeof kWords[0] - 1);
  // Draws a percentage that picks the row kind: 50 paragraphs, 20 link rows, 15 images, 10 price
  // tables, 3 handler rows and 2 scripts in every 100 on average. It also supplies the ids in link
  // and image addresses.
  std::uniform_int_distribution<int> pick(0, 99);
  std::string m =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
      "<style type=\"text/css\">body{font-family:Arial;color:#333}td.p{text-align:right}"
      ".h{background:#1a5490;color:#fff}</style></head>\r\n<body bgcolor=\"#f4f4f4\">\r\n"
      "<table width=\"600\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\" align=\"center\">\r\n";
  // Rows are added whole, so a mail overshoots size by up to one row plus the closing line. A size
  // no larger than the header still gets the header and closing tags.
  while (m.size() < size) {
    const int kind = pick(rng);
    if (kind < 50) {
      m += "<tr><td style=\"padding:8px;font-size:14px\"><p>";
      for (int i = 0; i < 40; ++i) {
        m += kWords[word(rng)];
        // Ends a sentence after every twelfth word (i = 11, 23, 35), so each paragraph carries
        // three line breaks.
        m += (i % 12 == 11) ? ".\r\n" : " ";
      }
      m += "&nbsp;&amp; <b>";
      m += kWords[word(rng)];
      m += "</b></p></td></tr>\r\n";
    } else if (kind < 70) {
      m += "<tr><td><a href=\"https://news.example.com/item?id=";
      m += std::to_string(pick(rng));
      m += "&amp;src=mail\" style=\"color:#1a5490\" title=\"Read more\">";
      m += kWords[word(rng)];
      m += "</a> | <a href=\"mailto:shop@example.com?subject=";
      m += kWords[word(rng)];
      m += "\">write to us</a></td></tr>\r\n";
    } else if (kind < 85) {
      m += "<tr><td align=\"center\"><img src=\"https://img.example.com/p/";
      m += std::to_string(pick(rng));
      m += ".jpg\" width=\"600\" height=\"200\" alt=\"";
      m += kWords[word(rng)];
      m += "\" border=\"0\"></td></tr>\r\n";
    } else if (kind < 95) {
      m += "<tr><td><table width=\"100%\" border=\"1\"><tr><th>Item</th><th>Price</th></tr>"
           "<tr><td>";
      m += kWords[word(rng)];
      m += "</td><td class=\"p\">4.20</td></tr></table></td></tr>\r\n<!-- row end -->\r\n";
    } else if (kind < 98) {
      m += "<tr><td onclick=\"track(1)\"><div onmouseover=\"show()\">";
      m += kWords[word(rng)];
      m += "</div></td></tr>\r\n";
    } else {
      m += "<script type=\"text/javascript\">var t=new Image();t.src='https://t.example.com/o';</script>\r\n";
    }
  }
  m += "</table></body></html>\r\n";
  return m;
}

}  // namespace

// sample_mails - the generated mails, smallest to largest bytes each.
std::vector<std::string> sample_mails(int count, size_t smallest, size_t largest, unsigned seed) {
  std::mt19937 rng(seed);
  // Sizes are uniform in log space: with 1024 and 65536, each of the six doublings is equally
  // likely. smallest and largest must be positive, because log(0) is minus infinity.
  std::uniform_real_distribution<double> scale(std::log(static_cast<double>(smallest)),
                                               std::log(static_cast<double>(largest)));
  std::vector<std::string> mails;
  mails.reserve(static_cast<size_t>(count));
  // Each size is drawn independently from the one engine, just before its mail is built. The draws
  // therefore interleave, and one seed reproduces the whole list in the same order.
  for (int i = 0; i < count; ++i) mails.push_back(mail(rng, static_cast<size_t>(std::exp(scale(rng)))));
  return mails;
}

}  // namespace vex::html::testing
