/*
 * Holds the table of compliance regimes and answers which of them reach a sector. The table is
 * built once, on first use, and then only read; the sector queries return copies of the matching
 * packs in table order. A pack reaches a sector through its optional sector list, and a separate
 * flag decides whether it may be measured. The two functions at the end give the regimes their
 * text names, one from the enum and one from the server's key.
 */
#include "app/services/core/compliance/regime_packs.h"

using namespace Qt::StringLiterals;

namespace {

QList<RegimePack> buildRegimeTable()
{
    // No sector list is set on this pack, which makes it apply to every sector.
    RegimePack general;
    general.regime = ComplianceRegime::generalEmployment;
    general.label = u"General employment"_s;
    general.statutoryBasis = u"Employment Rights Act 1996 s.1 · Working Time Regulations 1998 · Immigration, Asylum "
                             u"and Nationality Act 2006 s.15"_s;
    // Values are given by position, as id, label, basis, evidence and the recordable flag, so
    // their order must follow RegimeRecordItem. The id is what the completeness measure switches
    // on; changing one here without its rule there turns the item into notApplicable for everyone.
    // The flag is false for items that rest on a vault document alone.
    general.recordItems = {
        {u"general.date_of_birth"_s, u"Date of birth"_s,
         u"Sets the National Minimum Wage age band, and the Working Time Regulations 1998 rules that apply only to a "
         u"young worker."_s,
         u"The staff record."_s, true},
        {u"general.contact"_s, u"Contact details (email or phone)"_s,
         u"Needed to give notice of a shift, and to reach a worker about their own record."_s,
         u"The staff record — either field satisfies this."_s, true},
        {u"general.home_address"_s, u"Home address"_s,
         u"Part of the written statement of particulars, and the starting point for any travel-time calculation."_s,
         u"The staff record."_s, true},
        {u"general.employment_type"_s, u"Employment type"_s,
         u"Decides whether the right-to-work duty reaches this worker, and from when — the duty widened on 1 October "
         u"2026."_s,
         u"The staff record."_s, true},
        {u"general.written_statement"_s, u"Written statement of particulars"_s,
         u"Employment Rights Act 1996 s.1 — due on or before the first day of employment."_s,
         u"A contract document in the document vault, filed against this person."_s, false},
        {u"general.right_to_work"_s, u"Right to work check"_s,
         u"Immigration, Asylum and Nationality Act 2006 s.15 — a check made before employment begins is what "
         u"establishes a statutory excuse. Not every employment type was in scope before 1 October 2026."_s,
         u"A right-to-work check on the Right to Work screen that establishes a statutory excuse."_s, true},
    };
    // These types do not drive the score, which is worked out from recordItems. A payslip or
    // rtw_evidence document therefore satisfies no item in this pack; the right-to-work item looks
    // at the checks themselves.
    general.documentTypes = {u"contract"_s, u"rtw_evidence"_s, u"proof_of_identity"_s, u"payslip"_s};
    general.reportingObligations = {
        u"Keep the annual leave record WTR 1998 reg. 16B requires, for six years, and produce it if the Fair Work "
        u"Agency asks."_s,
        u"Keep pay records the National Minimum Wage Regulations 2015 require."_s};

    RegimePack care;
    care.regime = ComplianceRegime::careSchedule3;
    care.label = u"Care — Schedule 3 staff file"_s;
    care.statutoryBasis = u"Health and Social Care Act 2008 (Regulated Activities) Regulations 2014, Schedule 3"_s;
    // With a list present, only the sectors named in it are reached, so this pack is left out
    // everywhere but care.
    care.sectors = QList<OrganisationSector>{OrganisationSector::care};
    // Proof of identity is expected here and not among the general items, so only care workers are
    // measured on it.
    care.recordItems = {
        {u"care.proof_of_identity"_s, u"Proof of identity"_s,
         u"Schedule 3 — proof of identity including a recent photograph."_s,
         u"A proof-of-identity document in the vault, filed against this person."_s, false},
        {u"care.dbs"_s, u"DBS certificate"_s,
         u"Schedule 3 — the criminal records certificate required for a person employed in a regulated activity."_s,
         u"A DBS record on the Compliance screen, or a DBS certificate document in the vault."_s, true},
        {u"care.employment_history"_s, u"Full employment history"_s,
         u"Schedule 3 — a full employment history, together with a written explanation of any gaps."_s,
         u"An employment-history document in the vault, filed against this person."_s, false},
        {u"care.references"_s, u"Written references"_s,
         u"Schedule 3 — satisfactory written references, including one from the most recent employer in health or "
         u"social care."_s,
         u"A reference document in the vault, filed against this person."_s, false},
        {u"care.qualifications"_s, u"Qualifications"_s,
         u"Schedule 3 — documentary evidence of any relevant qualification."_s,
         u"A qualification document in the vault, filed against this person."_s, false},
        {u"care.health_declaration"_s, u"Evidence of fitness"_s,
         u"Schedule 3 — satisfactory information about physical and mental health relevant to the work."_s,
         u"A health-declaration document in the vault, filed against this person."_s, false},
    };
    care.documentTypes = {u"proof_of_identity"_s, u"dbs_certificate"_s,    u"employment_history"_s,  u"reference"_s,
                          u"qualification"_s,     u"health_declaration"_s, u"training_certificate"_s};
    care.reportingObligations = {
        u"Notify CQC of the incidents Regulation 18 of the Registration Regulations 2009 lists."_s,
        u"Report the injuries, diseases and dangerous occurrences RIDDOR 2013 lists to the HSE."_s,
        u"Meet the duty of candour in Regulation 20 when a notifiable safety incident occurs."_s};

    // This pack has no record items, only obligations to list. It also has no sector list, so it
    // turns up for every sector among the regimes not assessed.
    RegimePack sponsorship;
    sponsorship.regime = ComplianceRegime::sponsorship;
    sponsorship.label = u"Sponsor licence"_s;
    sponsorship.statutoryBasis = u"Immigration Rules Appendix D · Workers and Temporary Workers sponsor guidance"_s;
    sponsorship.reportingObligations = {
        u"Report the changes and absences Appendix D requires, through the Sponsorship Management System, within the "
        u"time limits it sets."_s,
        u"Keep the documents Appendix D lists for each sponsored worker."_s};
    // The flag keeps the pack out of the measured set. Left at its default of true, it would add
    // to every worker a regime with nothing applicable and therefore no score.
    sponsorship.assessableInThisApp = false;
    sponsorship.notAssessableReason =
        u"Sponsorship records are kept on the Sponsorship screen (under Management), where each sponsored worker's "
        u"file is; the figures here do not read them, so no figure is offered for these obligations. They are listed "
        u"here so they are not forgotten."_s;

    // This order carries through to each worker's regimes and to the order of their missing
    // labels.
    return {general, care, sponsorship};
}

} // namespace

// An unset list and an empty one mean opposite things: unset reaches every sector, empty reaches
// none.
bool RegimePack::appliesTo(OrganisationSector sector) const
{
    return !sectors || sectors->contains(sector);
}

const QList<RegimePack> &RegimePacks::all()
{
    // A local static is initialised once even if several threads make the first call, and it lives
    // until the program ends, so the returned reference stays valid.
    static const QList<RegimePack> table = buildRegimeTable();
    return table;
}

// Includes packs that cannot be measured. Care gets all three, while any other sector gets general
// employment and sponsorship.
QList<RegimePack> RegimePacks::forSector(OrganisationSector sector)
{
    QList<RegimePack> out;
    for (const RegimePack &pack : all())
        if (pack.appliesTo(sector))
            out.append(pack);
    return out;
}

// Tests the measuring flag as well, so care gets general employment and care, and any other sector
// gets general employment alone.
QList<RegimePack> RegimePacks::assessableForSector(OrganisationSector sector)
{
    QList<RegimePack> out;
    for (const RegimePack &pack : all())
        if (pack.appliesTo(sector) && pack.assessableInThisApp)
            out.append(pack);
    return out;
}

QString complianceRegimeName(ComplianceRegime regime)
{
    // There is no default branch, so a compiler that checks switches can point out a newly added
    // regime. The empty result below is reached only by a value outside the enum.
    switch (regime) {
    case ComplianceRegime::generalEmployment:
        return u"generalEmployment"_s;
    case ComplianceRegime::careSchedule3:
        return u"careSchedule3"_s;
    case ComplianceRegime::sponsorship:
        return u"sponsorship"_s;
    }
    return {};
}

QString regimeIdForWire(const QString &wire)
{
    // The names on the right must stay equal to those complianceRegimeName returns, or a regime
    // from the server would no longer match its pack by name. A regime added to the enum needs an
    // entry here when its server key is spelled differently.
    static const QList<std::pair<QString, QString>> names = {{u"general_employment"_s, u"generalEmployment"_s},
                                                             {u"care_schedule3"_s, u"careSchedule3"_s},
                                                             {u"sponsorship"_s, u"sponsorship"_s}};
    for (const auto &[key, name] : names)
        if (key == wire)
            return name;
    return wire;
}
