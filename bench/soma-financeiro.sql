-- Row count and a checksum of the columns a merge changes, per table of the financial database.
SELECT 'TB_Pessoas', COUNT(*), SUM(MOD(HASH(PES_CODIGO || '|' || COALESCE(PES_CGCCPF, '')), 1000003)) FROM TB_Pessoas;
SELECT 'TB_Contratos', COUNT(*), SUM(MOD(HASH(CON_CODIGO || '|' || COALESCE(PES_CODIGO, -1)), 1000003)) FROM TB_Contratos;
SELECT 'TB_Boletos', COUNT(*), SUM(MOD(HASH(BOL_CODIGO || '|' || COALESCE(PES_CODIGO, -1)), 1000003)) FROM TB_Boletos;
SELECT 'TB_CarteiraCobranca', COUNT(*), SUM(MOD(HASH(CAR_CODIGO || '|' || COALESCE(PES_CODIGO, -1)), 1000003)) FROM TB_CarteiraCobranca;
SELECT 'TB_Cheques', COUNT(*), SUM(MOD(HASH(CHQ_CODIGO || '|' || COALESCE(PES_CODIGO, -1)), 1000003)) FROM TB_Cheques;
SELECT 'TB_ComissionadosContrato', COUNT(*), SUM(MOD(HASH(CMC_CODIGO || '|' || COALESCE(PES_CODIGO, -1)), 1000003)) FROM TB_ComissionadosContrato;
SELECT 'TB_ContaMensal', COUNT(*), SUM(MOD(HASH(CTM_CODIGO || '|' || COALESCE(PES_CODIGO, -1)), 1000003)) FROM TB_ContaMensal;
SELECT 'TB_ContasPagar', COUNT(*), SUM(MOD(HASH(CPG_CODIGO || '|' || COALESCE(PES_CODIGO, -1)), 1000003)) FROM TB_ContasPagar;
SELECT 'TB_ContasReceber', COUNT(*), SUM(MOD(HASH(CRC_CODIGO || '|' || COALESCE(PES_CODIGO, -1)), 1000003)) FROM TB_ContasReceber;
