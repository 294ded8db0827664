/*
 * The contact dialog is a link dialog whose three 75-pixel-wide links are centred at y 100, 200
 * and 300, for feedback, bug reports and inquiries.
 */
#include "../../lm_midi.h"

namespace lm
{

Contact::Contact (MorvixMixerProcessor& processorToUse)
    : LinkDialog (processorToUse, "Contact",
                  { { "Give feedback", IconShapes::getFeedbackShape(), WebLinks::feedbackForm() },
                    { "Report a bug", IconShapes::getBugShape(), WebLinks::bugReportForm() },
                    { "Make an inquiry", IconShapes::getQandAShape(), WebLinks::inquiryForm() } },
                  75, 100, 100)
{
}

Contact::~Contact() = default;

} // namespace lm
